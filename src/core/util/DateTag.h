#pragma once

// Date-tag templates: "<yy>", "<YY>", "<mm>", "<dd>", "<hh>", "<ii>" and "<ss>" stand for the
// fields of the current local date and time; everything else passes through unchanged.

#include <string>
#include <string_view>

#include "core/util/CivilDate.h"

namespace quillet {

// The template with every tag replaced from the fields (one reading of the clock).
std::string expandDateTagTemplate(std::string_view tmpl, const DateComponents& fields);

}  // namespace quillet

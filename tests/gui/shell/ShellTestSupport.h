/*
 * Points the XDG base folders at a temporary directory for as long as a PrivateHome lives, then
 * puts the environment back. Create it before anything that reads those variables.
 */
#pragma once

// A private home for each shell test: preferences, journals and backups go to temporary folders.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <string>

namespace quillet::gui::test {

// The environment belongs to the whole process and each object restores what it found, so
// lifetimes must nest.
class PrivateHome {
  public:
    PrivateHome() {
        saveEnv("XDG_CONFIG_HOME", config_);
        saveEnv("XDG_DATA_HOME", data_);
        saveEnv("XDG_STATE_HOME", state_);
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        qputenv("XDG_STATE_HOME", (dir_.path() + "/state").toUtf8());
    }
    ~PrivateHome() {
        restoreEnv("XDG_CONFIG_HOME", config_);
        restoreEnv("XDG_DATA_HOME", data_);
        restoreEnv("XDG_STATE_HOME", state_);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString path() const { return dir_.path(); }
    // Only joins the names; neither the file nor its folder is created.
    std::string file(const QString& name) const { return (dir_.path() + "/" + name).toStdString(); }
    std::string preferencesPath() const { return file("config/quillet/preferences.plist"); }

  private:
    struct Saved {
        // Tells an unset variable from one set to nothing, since qgetenv returns an empty array
        // for both.
        bool had = false;
        QByteArray value;
    };
    static void saveEnv(const char* name, Saved& s) {
        s.had = qEnvironmentVariableIsSet(name);
        s.value = qgetenv(name);
    }
    static void restoreEnv(const char* name, const Saved& s) {
        if (s.had) {
            qputenv(name, s.value);
        } else {
            qunsetenv(name);
        }
    }
    QTemporaryDir dir_;
    Saved config_;
    Saved data_;
    Saved state_;
};

}  // namespace quillet::gui::test

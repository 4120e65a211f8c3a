# Renders a user guide written in Markdown to the HTML page the guide window shows:
#   cmake -DCMARK_GFM=... -DIN=guide.md -DOUT=guide.html -DTITLE=... -DLANG=en -P RenderGuideHtml.cmake
execute_process(COMMAND "${CMARK_GFM}" --smart --validate-utf8 --extension table --extension strikethrough
                        --extension autolink "${IN}"
                OUTPUT_VARIABLE body RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not render ${IN}")
endif()
file(WRITE "${OUT}" "<!DOCTYPE html>\n<html lang=\"${LANG}\"><head><meta charset=\"utf-8\"><title>${TITLE}</title></head>\n<body>\n${body}</body></html>\n")

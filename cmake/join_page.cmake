# Joins the page sources into one self-contained index.html.
# Usage: cmake -DWEB_DIR=<host/web> -DJSZIP=<jszip.min.js> -DOUT=<index.html> -P join_page.cmake
# Every line "@include <file>" of page.html is replaced by that file (relative
# to WEB_DIR), and the line "@include-jszip" by JSZip's minified build.
file(READ "${WEB_DIR}/page.html" page)
string(REGEX MATCHALL "@include [^\n]+\n" includes "${page}")
foreach(line IN LISTS includes)
  string(REGEX REPLACE "^@include ([^\n]+)\n$" "\\1" rel "${line}")
  if(NOT EXISTS "${WEB_DIR}/${rel}")
    message(FATAL_ERROR "page.html includes a missing file: ${rel}")
  endif()
  file(READ "${WEB_DIR}/${rel}" content)
  if(NOT content MATCHES "\n$")
    string(APPEND content "\n")
  endif()
  string(REPLACE "${line}" "${content}" page "${page}")
endforeach()

if(NOT page MATCHES "\n@include-jszip\n")
  message(FATAL_ERROR "page.html lacks its @include-jszip line")
endif()
file(READ "${JSZIP}" jszip)
string(REPLACE "\n@include-jszip\n" "\n${jszip}\n" page "${page}")
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")

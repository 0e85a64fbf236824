# The build identity: one SHA-256 over the files that decide play (engine/, host/, Classes/,
# content/), each named by its path in the checkout, so the native build and the page built from
# one checkout say the same, and any change to those files gives another identity.
#
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.cpp> -P tools/build-identity.cmake
#
# Hidden files and folders (editor and system debris) are left out. The output is rewritten only
# when the identity changed.
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "build-identity: SOURCE_DIR and OUTPUT are needed")
endif()

set(manifest "")
foreach(folder engine host Classes content)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*)
  list(SORT files)
  foreach(file ${files})
    if(file MATCHES "(^|/)\\.")
      continue()
    endif()
    file(SHA256 ${SOURCE_DIR}/${file} digest)
    string(APPEND manifest "${file}\n${digest}\n")
  endforeach()
endforeach()
string(SHA256 identity "${manifest}")

set(text "// Made by tools/build-identity.cmake; not to be edited.\n#include \"BuildIdentity.h\"\n\nnamespace bk::host {\n\nconst char* buildIdentity() {\n    return \"${identity}\";\n}\n\n}  // namespace bk::host\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")

# Fails when the README's quote of a source file differs from the file: the
# fenced block between "<!-- quote: PATH -->" and "<!-- end of quote -->".
file(READ ${README} readme)
file(READ ${SOURCE_DIR}/${FILE} source)
set(quote "<!-- quote: ${FILE} -->\n```c\n${source}```\n<!-- end of quote -->")
string(FIND "${readme}" "${quote}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md's quote of ${FILE} is not the file: copy it between the markers")
endif()

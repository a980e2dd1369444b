# Fails when the README's bad-input table differs from the one the harness
# generated into docs/bad-input.md.
file(READ ${DOC} doc)
file(READ ${README} readme)
string(FIND "${doc}" "| Input" at)
string(SUBSTRING "${doc}" ${at} -1 table)
set(begin "<!-- bad-input table: generated -->\n")
string(FIND "${readme}" "${begin}${table}<!-- end of bad-input table -->" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md's bad-input table is not the one in docs/bad-input.md: copy it between the markers")
endif()

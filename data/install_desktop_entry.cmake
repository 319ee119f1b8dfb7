# Installs one desktop entry whose Exec names the installed program by its absolute path, so a
# desktop menu starts it whether or not the prefix's bin/ is on PATH. Runs at install time, when
# CMAKE_INSTALL_PREFIX is the prefix given to cmake --install.
# In: QUORVEX_ENTRY_TEMPLATE, QUORVEX_ENTRY_PROGRAM (relative to the prefix),
#     QUORVEX_ENTRY_DESTINATION (relative to the prefix), QUORVEX_ENTRY_WORK (a scratch folder).
set(program "${CMAKE_INSTALL_PREFIX}/${QUORVEX_ENTRY_PROGRAM}")
# Exec's quoting: a path with reserved characters goes in double quotes, with ", `, $ and \
# escaped; then the key's value escapes each \ once more.
if(program MATCHES "[^A-Za-z0-9_./+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
endif()
string(REPLACE "\\" "\\\\" program "${program}")
file(READ "${QUORVEX_ENTRY_TEMPLATE}" entry)
string(REPLACE "@PROGRAM@" "${program}" entry "${entry}")
get_filename_component(name "${QUORVEX_ENTRY_TEMPLATE}" NAME_WE)
file(MAKE_DIRECTORY "${QUORVEX_ENTRY_WORK}")
file(WRITE "${QUORVEX_ENTRY_WORK}/${name}.desktop" "${entry}")
file(INSTALL "${QUORVEX_ENTRY_WORK}/${name}.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUORVEX_ENTRY_DESTINATION}")

# desktop_entry.cmake — run by `cmake --install` (and by cpack): writes the
# menu entry with the paths of this very install and installs it. It runs at
# install time because only then is the prefix known for sure: /usr/local for
# a plain `cmake --install`, /usr inside the Debian package, or whatever
# --prefix says. Expects VELMORA_DESKTOP_TEMPLATE, VELMORA_DESKTOP_OUT,
# VELMORA_BINDIR and VELMORA_DATADIR (set by install.cmake just before).

# A path under the prefix now in effect, unless it is absolute already.
function(velmora_full_path dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# One argument of an Exec line: "%" is doubled; an argument with a blank or a
# character the shell would read is put in double quotes with ", `, $ and \
# escaped; and as the value is a desktop-file string, each \ is then doubled.
function(velmora_exec_argument value out)
  string(REPLACE "%" "%%" value "${value}")
  if(value MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
    string(REPLACE "\\" "\\\\" value "${value}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

velmora_full_path("${VELMORA_BINDIR}" bindir)
velmora_full_path("${VELMORA_DATADIR}" datadir)
velmora_exec_argument("${bindir}/velmora" program)
velmora_exec_argument("${datadir}/velmora/game" game)
set(VELMORA_EXEC_LINE "${program} ${game}")
configure_file("${VELMORA_DESKTOP_TEMPLATE}" "${VELMORA_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${VELMORA_DESKTOP_OUT}")

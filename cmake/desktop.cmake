# Writes the desktop's launcher for an installed application folder (script
# mode, run by `cmake --install` after the folder is laid out).
#   PREFIX        the folder as it will be used (paths in the entry)
#   DESTDIR       staging root prepended to every file written (may be empty)
#   XDG_DATA_DIR  where the menu entry goes ("applications" below it); empty:
#                 $XDG_DATA_HOME, else ~/.local/share, or /usr/local/share
#                 for root; OFF: only the entry inside the folder
#
# The folder is relocatable but a menu entry must name absolute places, so
# they are written here, at install time: Path= makes the launcher start the
# program in its folder, TryExec= hides the entry once the folder is gone.
# A folder copied elsewhere is installed again (or its entry edited).
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
set(appdir "${DESTDIR}${prefix}")

# A path as one argument of Exec=: quoted when it holds anything beyond
# plain characters; inside the quotes ", `, $ and \ are escaped, and every
# backslash is doubled once more for the file's own string escapes. A
# percent sign is written as %%.
function(exec_argument out path)
    set(v "${path}")
    if(v MATCHES "[^A-Za-z0-9_./+,:@=-]")
        string(REPLACE "\\" "\\\\" v "${v}")
        string(REPLACE "\"" "\\\"" v "${v}")
        string(REPLACE "`" "\\`" v "${v}")
        string(REPLACE "$" "\\$" v "${v}")
        string(REPLACE "\\" "\\\\" v "${v}")
        set(v "\"${v}\"")
    endif()
    string(REPLACE "%" "%%" v "${v}")
    set(${out} "${v}" PARENT_SCOPE)
endfunction()

# A path as a plain string value (Path=, TryExec=, Icon=).
function(string_value out path)
    string(REPLACE "\\" "\\\\" v "${path}")
    string(REPLACE "\n" "\\n" v "${v}")
    set(${out} "${v}" PARENT_SCOPE)
endfunction()

exec_argument(exec "${prefix}/tunedeck")
string_value(path "${prefix}")
string_value(tryexec "${prefix}/tunedeck")
string_value(icon "${prefix}/tunedeck.png")
set(entry
"[Desktop Entry]
Type=Application
Version=1.5
Name=tunedeck
GenericName=Media Player
Comment=Skinned touch-screen player for music, lyrics and video
Exec=${exec}
TryExec=${tryexec}
Path=${path}
Icon=${icon}
Terminal=false
Categories=AudioVideo;Audio;Video;Player;
Keywords=music;video;lyrics;playlist;
")
file(WRITE "${appdir}/tunedeck.desktop" "${entry}")
file(CHMOD "${appdir}/tunedeck.desktop" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(data "${XDG_DATA_DIR}")
if(data STREQUAL "")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT "$ENV{XDG_DATA_HOME}" STREQUAL "")
        set(data "$ENV{XDG_DATA_HOME}")
    elseif(uid STREQUAL "0" OR "$ENV{HOME}" STREQUAL "")
        set(data /usr/local/share)
    else()
        set(data "$ENV{HOME}/.local/share")
    endif()
endif()
if(NOT data STREQUAL "OFF")
    file(MAKE_DIRECTORY "${DESTDIR}${data}/applications")
    file(WRITE "${DESTDIR}${data}/applications/tunedeck.desktop" "${entry}")
    message(STATUS "Menu entry: ${DESTDIR}${data}/applications/tunedeck.desktop")
endif()

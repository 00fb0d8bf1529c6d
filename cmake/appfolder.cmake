# The application folder: the program runs with it as its current folder.
#   tunedeck  readme.txt  mplayer -> Debian's mplayer  lcdsleep  bin/xmms
#   skins/default/...  .xmms/  tunedeck.png (and, installed, tunedeck.desktop)
# `appfolder` lays it out under the build tree; `cmake --install` lays out the
# same folder under the prefix.
set(TUNEDECK_APPDIR ${CMAKE_BINARY_DIR}/appdir)
set(TUNEDECK_MPLAYER /usr/bin/mplayer CACHE FILEPATH "the media player the application folder links to")
set(TUNEDECK_XDG_DATA_DIR "" CACHE STRING
    "where `cmake --install` puts the menu entry (applications/ below it); empty: the user's or /usr/local/share; OFF: none")

set(skin_gen_dir ${CMAKE_BINARY_DIR}/skin-default)
set(appfolder_deps tunedeck)
set(skin_stamp "")
if(TARGET skinpainter)
    # The default skin's images are painted by a tool of ours, so they are
    # reproducible from source.
    set(skin_stamp ${skin_gen_dir}/.stamp)
    set(skin_conf ${CMAKE_SOURCE_DIR}/skins/default/skins.conf)
    target_compile_definitions(skinpainter PRIVATE TUNEDECK_SKIN_CONF="${skin_conf}")
    add_custom_command(OUTPUT ${skin_stamp}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${skin_gen_dir}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:skinpainter> ${skin_gen_dir}
        COMMAND ${CMAKE_COMMAND} -E touch ${skin_stamp}
        DEPENDS skinpainter ${skin_conf}
        COMMENT "Painting the default skin")
endif()
foreach(t lcdsleep xmms)
    if(TARGET ${t})
        list(APPEND appfolder_deps ${t})
    endif()
endforeach()

add_custom_target(appfolder ALL
    COMMAND ${CMAKE_COMMAND}
        -DAPPDIR=${TUNEDECK_APPDIR}
        -DSRC=${CMAKE_SOURCE_DIR}
        -DSKIN_GEN=${skin_gen_dir}
        -DPROGRAM=$<TARGET_FILE:tunedeck>
        -DTOOLDIR=$<TARGET_FILE_DIR:tunedeck>
        -DMPLAYER=${TUNEDECK_MPLAYER}
        -P ${CMAKE_SOURCE_DIR}/cmake/layout.cmake
    DEPENDS ${appfolder_deps} ${skin_stamp}
    COMMENT "Laying out the application folder in ${TUNEDECK_APPDIR}")

install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\"
    -DAPPDIR=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}
    -DSRC=${CMAKE_SOURCE_DIR}
    -DSKIN_GEN=${skin_gen_dir}
    -DPROGRAM=$<TARGET_FILE:tunedeck>
    -DTOOLDIR=$<TARGET_FILE_DIR:tunedeck>
    -DMPLAYER=${TUNEDECK_MPLAYER}
    -P ${CMAKE_SOURCE_DIR}/cmake/layout.cmake COMMAND_ERROR_IS_FATAL ANY)")
# The desktop's launcher, with the folder's final place written into it.
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\"
    -DPREFIX=\${CMAKE_INSTALL_PREFIX}
    \"-DDESTDIR=\$ENV{DESTDIR}\"
    \"-DXDG_DATA_DIR=${TUNEDECK_XDG_DATA_DIR}\"
    -P ${CMAKE_SOURCE_DIR}/cmake/desktop.cmake COMMAND_ERROR_IS_FATAL ANY)")

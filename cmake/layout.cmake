# Lays out one application folder in APPDIR (script mode).
file(MAKE_DIRECTORY ${APPDIR} ${APPDIR}/bin ${APPDIR}/.xmms ${APPDIR}/skins/default)
file(COPY ${PROGRAM} DESTINATION ${APPDIR})
if(EXISTS ${SRC}/readme.txt)
    file(COPY ${SRC}/readme.txt DESTINATION ${APPDIR})
endif()
# Hand-written skin files (skins.conf), then the painted images.
file(GLOB skin_src ${SRC}/skins/default/*)
if(skin_src)
    file(COPY ${skin_src} DESTINATION ${APPDIR}/skins/default)
endif()
file(GLOB skin_imgs ${SKIN_GEN}/*.png ${SKIN_GEN}/*.gif)
if(skin_imgs)
    file(COPY ${skin_imgs} DESTINATION ${APPDIR}/skins/default)
endif()
# Platform icons painted with the skin (folder and file rows, dialog icons).
if(EXISTS ${SKIN_GEN}/icons)
    file(COPY ${SKIN_GEN}/icons DESTINATION ${APPDIR})
endif()
# The program's icon for desktop menus, painted with the skin.
if(EXISTS ${SKIN_GEN}/desktop/tunedeck.png)
    file(COPY ${SKIN_GEN}/desktop/tunedeck.png DESTINATION ${APPDIR})
endif()
if(EXISTS ${TOOLDIR}/lcdsleep)
    file(COPY ${TOOLDIR}/lcdsleep DESTINATION ${APPDIR})
endif()
if(EXISTS ${TOOLDIR}/xmms)
    file(COPY ${TOOLDIR}/xmms DESTINATION ${APPDIR}/bin)
endif()
if(NOT EXISTS ${APPDIR}/mplayer AND NOT IS_SYMLINK ${APPDIR}/mplayer)
    file(CREATE_LINK ${MPLAYER} ${APPDIR}/mplayer SYMBOLIC)
endif()
# First settings of a new folder: the default skin named (the lock panel
# takes its picture from the named skin), lyric colours that read well on
# the dark skin and a moderate volume. A folder that has settings keeps them.
if(NOT EXISTS ${APPDIR}/tunedeck.conf)
    file(WRITE ${APPDIR}/tunedeck.conf
        "[OPTION]\n"
        "BColorB = 178\nBColorG = 160\nBColorR = 150\n"
        "Icons = skins/default\n"
        "TColorB = 120\nTColorG = 220\nTColorR = 60\n"
        "volume = 60\n")
endif()

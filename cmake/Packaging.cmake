# The Debian package: `cpack -G DEB` in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# holds everything `cmake --install` puts in place. tools/package.sh builds and checks it.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strivela)
set(CPACK_PACKAGE_VENDOR "Halvik Programming")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Halvik Programming <strivela@halvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for comics, filmstrips and DjVu books")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://strivela.halvik.example/")
# The long description below the summary; CPack indents its lines as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Strivela opens CBZ, CBR, CB7 and CBT comics, its own extended format (.mvok),
DjVu books and folders of pictures. Pages are turned with the keys, the page
box or a strip of thumbnails, zoomed, turned, colour-corrected, printed and
saved. File managers show the covers of comics through its thumbnailer.
The interface is in Russian.")
# The libraries come from the binaries; what is loaded at run time is named here: the
# platform plugin that reaches the display, the Russian texts of Qt's own dialogs and Qt's
# TIFF and WebP readers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, qt6-image-formats-plugins")
# On a Wayland desktop Qt's Wayland platform plugin runs the program natively; without it Qt
# falls back to X11 through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Saving as CBR needs the outside rar program; decrypting RAR archives, the unrar library.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "rar, libunrar5")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

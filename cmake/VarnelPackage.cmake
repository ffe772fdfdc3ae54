# The Debian package, built by scripts/package.sh (cpack -G DEB).
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "The Varnel developers")
set(CPACK_PACKAGE_CONTACT "The Varnel developers <developers@varnel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn plain text into a web page with highlighted mark-up")
set(CPACK_PACKAGE_DESCRIPTION
  "Varnel turns plain text into a self-contained XHTML page. It reads the text
as HTML mark-up and colours every tag, attribute, value, comment and character
reference, so the page shows the mark-up itself, highlighted, in a fixed-width
font. Plain prose comes out as the same text.
.
Its window takes text from the clipboard or a file, converts it, previews the
page and copies or saves it; given file names, it converts without a window.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://varnel.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as Debian expects them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries themselves (dpkg-shlibdeps), the core
# library being our own, found in the private folder. What Qt loads at run time
# is named here: the platform plugins that open windows and the SVG plugins
# that draw the icons; and the preview shows pages in Courier New, for which
# fontconfig takes Liberation Mono. The button pictures prefer breeze.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staged tree, so the folder is relative to it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "usr/${VARNEL_INSTALL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "breeze-icon-theme")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# lintian warnings we keep:
# - maintscript-calls-ldconfig: CPack adds postinst/postrm scripts that run
#   ldconfig for any library below /usr/lib, our private folder included. They
#   are harmless (ldconfig does not search the private folder) and CPack has no
#   switch for them.
# - national-encoding on examples/sample.txt: the sample is Windows-1252 on
#   purpose, the code page Varnel reads text in.
include(CPack)

# `make package`: a .deb of the installed layout. Its dependencies come from the libraries the
# programs actually link (dpkg-shlibdeps), so the package names what it needs and nothing more.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME traxelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Traxelo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compare the driver inputs of Kavra replays")
# One string: several arguments to set() would make a list, joined with ';' in the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Traxelo loads up to eight replay files of the racing game Kavra, decodes the driver inputs\n"
    "each one holds and overlays them as coloured traces on one time axis. traxelo-cli prints\n"
    "the same statistics, exports samples as CSV, draws the graph into a PNG and lines up two\n"
    "runs.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY traxelo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Traxelo developers <traxelo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text in the graph needs a font; Qt finds DejaVu through fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
include(CPack)

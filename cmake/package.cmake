# The Debian package of an installed game: CPack's DEB generator over the install rules,
# its dependencies found by dpkg-shlibdeps. scripts/package.sh builds it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zatpuzzle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZAT puzzle developers")
set(ZAT_MAINTAINER "The ZAT puzzle developers <maintainer@zatpuzzle.org>" CACHE STRING
    "The package's maintainer field")
set(CPACK_PACKAGE_CONTACT "${ZAT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture puzzle whose pictures move")
set(CPACK_PACKAGE_DESCRIPTION
    "Every puzzle is a 256-colour animation cut into a grid of four by three
tiles that keep playing, all in step, while the player puts the picture
back together: swapping two tiles, or shifting a whole row or column.
Own animations are made from any video or picture with the zat tool.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zatpuzzle)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian keeps games in /usr/games (scripts/package.sh installs there); a tree with the
# programs elsewhere is filed as a plain program.
if(CMAKE_INSTALL_BINDIR STREQUAL "games")
    set(CPACK_DEBIAN_PACKAGE_SECTION games)
else()
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZAT_SITE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

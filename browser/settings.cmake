# The web build needs a few programs that run on the build machine: the font embedder and
# the makers of the title and the demo animations. They are built natively, in a build of
# their own beside the web build, and used as imported executables.
include(ExternalProject)

set(ZAT_NATIVE_DIR ${CMAKE_BINARY_DIR}/native)
set(ZAT_NATIVE_FONTGEN ${ZAT_NATIVE_DIR}/platform/fontgen)
set(ZAT_NATIVE_MAKE_TITLE ${ZAT_NATIVE_DIR}/tools/demo/make-title)
set(ZAT_NATIVE_MAKE_DEMO ${ZAT_NATIVE_DIR}/tools/demo/make-demo)
set(ZAT_NATIVE_MAKE_ICONS ${ZAT_NATIVE_DIR}/tools/demo/make-icons)
# The desktop's screenshot, drawn natively from a game part way through; the site carries it
# for the metainfo to point at.
set(ZAT_NATIVE_SCREENSHOT ${ZAT_NATIVE_DIR}/desktop-art/screenshot.png)

ExternalProject_Add(zat_native_tools
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${ZAT_NATIVE_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DZAT_TESTS=OFF -DZAT_WEB=OFF
               -DZAT_CONSOLE_FONTS=${ZAT_CONSOLE_FONTS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${ZAT_NATIVE_DIR} --target fontgen make-title make-demo make-icons
                  shipped_data
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${ZAT_NATIVE_FONTGEN} ${ZAT_NATIVE_MAKE_TITLE} ${ZAT_NATIVE_MAKE_DEMO}
                     ${ZAT_NATIVE_MAKE_ICONS} ${ZAT_NATIVE_SCREENSHOT})

add_executable(fontgen IMPORTED GLOBAL)
set_target_properties(fontgen PROPERTIES IMPORTED_LOCATION ${ZAT_NATIVE_FONTGEN})

# The program ends by exception (and a fatal error is one), so every library catches them.
# Wasm exceptions would be lighter, but they do not go together with asyncify.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# -O2 rather than -Os: the game's passes take a fifth less of the page's time for 3 % more
# download.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_link_options($<$<CONFIG:Release>:-O2>)

# cmake -DSOURCE=DIR -DWORK=DIR -P offline_site.cmake: the site's page and service worker as
# the build writes them, on a small site made here. The worker lists every file of the site
# (the demos in their folders too) and names its cache for their contents: the same files
# give the same name, any changed file a new one, so a new build replaces the kept copy; a
# missing file stops the build. The page is given the program's and the title's sizes.
set(site ${WORK}/site)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${site}/demos/ORBITS)
foreach(name page.js zatpuzzle.js manifest.webmanifest icon-192.png icon-512.png demos/list.json
             demos/ORBITS.set)
    file(WRITE ${site}/${name} "${name}\n")
endforeach()
file(WRITE ${site}/zatpuzzle.wasm "12345")
file(WRITE ${site}/zatpuzzle.data "1234567")
file(WRITE ${site}/demos/ORBITS/ORBITS.ZAT "frames")

function(write_site result)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DTEMPLATE=${SOURCE}/browser/sw.js
                -DPAGE=${SOURCE}/browser/index.html -P ${SOURCE}/browser/offline.cmake
        RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
    set(${result} ${code} PARENT_SCOPE)
endfunction()
function(version out)
    file(STRINGS ${site}/sw.js line REGEX "^const VERSION = ")
    string(REGEX MATCH "\"([0-9a-f]+)\"" quoted "${line}")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
# check(WHAT CONDITION...): stops with WHAT unless the condition holds.
macro(check what)
    if(NOT (${ARGN}))
        message(FATAL_ERROR "offline site: ${what}")
    endif()
endmacro()

write_site(code)
check("the first writing failed (${code})" code EQUAL 0)
version(first)
string(LENGTH "${first}" length)
check("the version is \"${first}\"" length EQUAL 16)
file(READ ${site}/sw.js worker)
foreach(name "./" index.html page.js zatpuzzle.js zatpuzzle.wasm zatpuzzle.data manifest.webmanifest
             icon-192.png icon-512.png demos/ORBITS.set demos/ORBITS/ORBITS.ZAT demos/list.json)
    string(FIND "${worker}" "\"${name}\"" at)
    check("sw.js does not list ${name}" NOT at EQUAL -1)
endforeach()
file(READ ${site}/index.html page)
string(FIND "${page}" "Number(\"5\")" wasm)
string(FIND "${page}" "Number(\"7\")" data)
check("index.html lacks the sizes of the program and the title"
      NOT wasm EQUAL -1 AND NOT data EQUAL -1)

write_site(code)
version(again)
check("the same files gave the version ${again}, then ${first}" again STREQUAL first)

file(WRITE ${site}/demos/ORBITS/ORBITS.ZAT "other frames")
write_site(code)
version(changed)
check("a changed demo animation kept the version ${first}" NOT changed STREQUAL first)

file(REMOVE ${site}/zatpuzzle.wasm)
write_site(code)
check("a site without zatpuzzle.wasm was written" NOT code EQUAL 0)

# Writes the site's page, SITE/index.html, from PAGE with the sizes of the program's code and
# title (for its "Loading…"), and the site's service worker, SITE/sw.js, from TEMPLATE: the
# list of the site's files and a version named for their contents, so that a new build
# replaces the kept copy. A file is rewritten only when it changes.
file(SIZE ${SITE}/zatpuzzle.wasm ZAT_WASM_BYTES)
file(SIZE ${SITE}/zatpuzzle.data ZAT_DATA_BYTES)
configure_file(${PAGE} ${SITE}/index.html @ONLY)
file(GLOB_RECURSE demos LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/demos/*)
list(SORT demos)
file(GLOB importer LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/import/*)
list(SORT importer)
set(files index.html page.js zatpuzzle.js zatpuzzle.wasm zatpuzzle.data manifest.webmanifest
          icon-192.png icon-512.png ${demos} ${importer})
set(hashes "")
set(listed "\"./\"")
foreach(name IN LISTS files)
    if(NOT EXISTS ${SITE}/${name})
        message(FATAL_ERROR "offline.cmake: ${SITE}/${name} is missing")
    endif()
    file(SHA256 ${SITE}/${name} hash)
    string(APPEND hashes "${name} ${hash}\n")
    string(APPEND listed ", \"${name}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 ZAT_SITE_VERSION)
set(ZAT_SITE_FILES "[${listed}]")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)

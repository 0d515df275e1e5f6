# cmake -DDIR=FOLDER -P list_demos.cmake: writes FOLDER/list.json, the paths (under FOLDER, "/"
# between folders) and sizes of the files in FOLDER, which the page fetches after the program
# has started. The tiles of registered animations are removed first: the game cuts them on
# the first choice, and they would double the download.
file(GLOB tiles ${DIR}/*/t[0-9][0-9].ZAT ${DIR}/*/t[0-9][0-9].zat)
if(tiles)
    file(REMOVE ${tiles})
endif()
file(GLOB_RECURSE names LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/*)
list(SORT names)
set(entries "")
foreach(name IN LISTS names)
    if(name STREQUAL "list.json")
        continue()
    endif()
    file(SIZE ${DIR}/${name} size)
    if(entries)
        string(APPEND entries ",\n")
    endif()
    string(APPEND entries "  {\"name\": \"${name}\", \"size\": ${size}}")
endforeach()
file(WRITE ${DIR}/list.json "[\n${entries}\n]\n")

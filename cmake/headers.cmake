# What each library shows the code above it. A library's include directory lies in the
# build tree and holds links to its public headers only, under its own folder's name, so
# that "platform/files/files.h" is found as usual while a header of a higher floor, or one a
# library keeps to itself, is not there to be found: a wrong arrow fails to build.

set(ZAT_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# zat_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <folder> [ALL] [HEADERS <header>...]
#             [EXCLUDE <subfolder>...])
#   Gives <target> (and, PUBLIC or INTERFACE, whatever links it) the headers of <folder>,
#   a folder of the source tree: the HEADERS named (paths inside the folder), or every
#   header in it and its subfolders but those ending in _internal.h and those in the
#   subfolders EXCLUDEd, or with ALL the whole folder as it is.
function(zat_headers target scope folder)
    cmake_parse_arguments(H "ALL" "" "HEADERS;EXCLUDE" ${ARGN})
    string(MAKE_C_IDENTIFIER "${target}_${scope}_${folder}" name)
    set(root ${ZAT_INCLUDE_ROOT}/${name})
    set(source ${CMAKE_SOURCE_DIR}/${folder})
    if(NOT IS_DIRECTORY ${source})
        message(FATAL_ERROR "zat_headers(${target}): no folder ${folder}")
    endif()
    file(REMOVE_RECURSE ${root})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(H_ALL)
        file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
    else()
        if(H_HEADERS)
            set(headers ${H_HEADERS})
        else()
            file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
            list(FILTER headers EXCLUDE REGEX "_internal\\.h$")
            foreach(sub ${H_EXCLUDE})
                list(FILTER headers EXCLUDE REGEX "^${sub}/")
            endforeach()
        endif()
        foreach(header ${headers})
            if(NOT EXISTS ${source}/${header})
                message(FATAL_ERROR "zat_headers(${target}): no header ${folder}/${header}")
            endif()
            get_filename_component(dir ${root}/${folder}/${header} DIRECTORY)
            file(MAKE_DIRECTORY ${dir})
            file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
        endforeach()
    endif()
    target_include_directories(${target} ${scope} ${root})
endfunction()

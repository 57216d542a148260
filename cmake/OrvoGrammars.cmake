# Grammar libraries of the syntax table, compiled from the pinned npm
# packages of resources/grammars/grammars.lock (fetched by orvo.sh into a
# cache outside the checkout), and the team's syntax files packed into
# Data/tree-sitter.zip. A package missing from the cache is left out: its
# syntax rows warn that the library is not found and stay uncoloured.
set(ORVO_NPM_CACHE "$ENV{HOME}/.cache/orvo/npm" CACHE PATH "Cache of the grammar packages")
if(DEFINED ENV{ORVO_NPM_CACHE})
    set(ORVO_NPM_CACHE "$ENV{ORVO_NPM_CACHE}")
endif()
set(ORVO_GRAMMAR_DIR ${CMAKE_BINARY_DIR}/bin/Data/tree-sitter)
set(ORVO_GRAMMAR_TARGETS "")

file(STRINGS ${PROJECT_SOURCE_DIR}/resources/grammars/grammars.lock _lock_lines)
foreach(_line IN LISTS _lock_lines)
    if(_line MATCHES "^#" OR _line STREQUAL "")
        continue()
    endif()
    separate_arguments(_row UNIX_COMMAND "${_line}")
    list(GET _row 0 _name)
    list(GET _row 1 _pkg)
    list(GET _row 2 _ver)
    list(GET _row 3 _sum)
    list(GET _row 4 _folder)
    string(REGEX REPLACE "^@" "" _file "${_pkg}")
    string(REPLACE "/" "-" _file "${_file}")
    set(_tgz ${ORVO_NPM_CACHE}/${_file}-${_ver}.tgz)
    if(NOT EXISTS ${_tgz})
        message(STATUS "Grammar ${_name}: ${_pkg}@${_ver} not in ${ORVO_NPM_CACHE}, left out")
        continue()
    endif()
    set(_dest ${CMAKE_BINARY_DIR}/grammars/${_name}-${_ver})
    if(NOT EXISTS ${_dest}/package)
        file(ARCHIVE_EXTRACT INPUT ${_tgz} DESTINATION ${_dest})
    endif()
    set(_src ${_dest}/package/${_folder}/src)
    if(_folder STREQUAL ".")
        set(_src ${_dest}/package/src)
    endif()
    # The runtime reads grammar layouts 13 and 14 only.
    file(STRINGS ${_src}/parser.c _version REGEX "^#define LANGUAGE_VERSION [0-9]+" LIMIT_COUNT 1)
    string(REGEX MATCH "[0-9]+$" _version "${_version}")
    if(NOT _version MATCHES "^1[34]$")
        message(WARNING "Grammar ${_name}: ${_pkg}@${_ver} has grammar version ${_version}; "
                        "versions 13 to 14 are supported. Left out.")
        continue()
    endif()
    set(_sources ${_src}/parser.c)
    if(EXISTS ${_src}/scanner.c)
        list(APPEND _sources ${_src}/scanner.c)
    endif()
    add_library(orvo_grammar_${_name} SHARED ${_sources})
    target_include_directories(orvo_grammar_${_name} PRIVATE ${_src})
    # Generated code: optimised even in debug builds, no warnings of ours.
    target_compile_options(orvo_grammar_${_name} PRIVATE -O2 -w)
    set_target_properties(orvo_grammar_${_name} PROPERTIES
        PREFIX "lib" OUTPUT_NAME "tree-sitter-${_name}" C_STANDARD 11
        LIBRARY_OUTPUT_DIRECTORY ${ORVO_GRAMMAR_DIR})
    list(APPEND ORVO_GRAMMAR_TARGETS orvo_grammar_${_name})
endforeach()

file(GLOB ORVO_SYNTAX_FILES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/grammars/syntax/*.syntaxorvo)
set(ORVO_SYNTAX_ZIP ${CMAKE_BINARY_DIR}/bin/Data/tree-sitter.zip)
set(_names "")
foreach(_f IN LISTS ORVO_SYNTAX_FILES)
    get_filename_component(_n ${_f} NAME)
    list(APPEND _names ${_n})
endforeach()
add_custom_command(OUTPUT ${ORVO_SYNTAX_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/Data
    COMMAND ${CMAKE_COMMAND} -E tar cf ${ORVO_SYNTAX_ZIP} --format=zip ${_names}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/resources/grammars/syntax
    DEPENDS ${ORVO_SYNTAX_FILES}
    COMMENT "Packing the syntax files")
add_custom_target(orvo_grammars ALL DEPENDS ${ORVO_SYNTAX_ZIP} ${ORVO_GRAMMAR_TARGETS})

# Grammar libraries of the syntax table, built from the published parser
# sources kept in third_party/<grammar>/ (each folder holds a PACKAGE note of
# its origin, the grammar's licence, its hand-written scanner and headers, and
# the generated parser packed as parser.tar.xz), and the team's syntax files
# packed into Data/tree-sitter.zip. Each grammar is a target of its own, so it
# is compiled once and cached; the program loads it on first use only.
set(ORVO_GRAMMAR_DIR ${CMAKE_BINARY_DIR}/bin/Data/tree-sitter)
set(ORVO_GRAMMAR_TARGETS "")

file(GLOB _grammar_notes ${PROJECT_SOURCE_DIR}/third_party/*/PACKAGE)
foreach(_note IN LISTS _grammar_notes)
    get_filename_component(_root ${_note} DIRECTORY)
    get_filename_component(_name ${_root} NAME)
    file(GLOB_RECURSE _packed ${_root}/*/parser.tar.xz)
    list(LENGTH _packed _count)
    if(NOT _count EQUAL 1)
        message(FATAL_ERROR "Grammar ${_name}: expected one parser.tar.xz under ${_root}")
    endif()
    get_filename_component(_src ${_packed} DIRECTORY)
    set(_out ${CMAKE_BINARY_DIR}/grammars/${_name})
    # The generated parsers are large; packed they keep the repository small.
    # The touch gives the unpacked file the build's time, not the archive's.
    add_custom_command(OUTPUT ${_out}/parser.c
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_out}
        COMMAND ${CMAKE_COMMAND} -E chdir ${_out} ${CMAKE_COMMAND} -E tar xf ${_packed}
        COMMAND ${CMAKE_COMMAND} -E touch ${_out}/parser.c
        DEPENDS ${_packed}
        COMMENT "Unpacking the ${_name} parser")
    set(_sources ${_out}/parser.c)
    foreach(_scanner scanner.c scanner.cc)
        if(EXISTS ${_src}/${_scanner})
            list(APPEND _sources ${_src}/${_scanner})
        endif()
    endforeach()
    add_library(orvo_grammar_${_name} SHARED ${_sources})
    target_include_directories(orvo_grammar_${_name} PRIVATE ${_src})
    # Generated tables: -O1 compiles the largest ones in a fraction of the
    # time -O2 takes (in debug builds too) and lexes nearly as fast; the
    # code is not ours, so its warnings are not shown.
    target_compile_options(orvo_grammar_${_name} PRIVATE -O1 -w)
    set_target_properties(orvo_grammar_${_name} PROPERTIES
        PREFIX "lib" OUTPUT_NAME "tree-sitter-${_name}" C_STANDARD 11 CXX_STANDARD 17
        AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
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

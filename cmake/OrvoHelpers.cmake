# Build helpers shared by src/, tests/ and bench/.
#
# orvo_library(NAME DIR [ENGINE] [EXCLUDE subdir...] [DEPS targets...])
#   One static library per source folder; sources are globbed so new files
#   need no CMake edit. A folder without sources becomes an INTERFACE target.
#   ENGINE libraries must never reach Qt Widgets: orvo_check_engines() refuses it.

set_property(GLOBAL PROPERTY ORVO_ENGINE_TARGETS "")

function(orvo_library name)
    cmake_parse_arguments(A "ENGINE" "DIR" "DEPS;EXCLUDE;EXTRA_SOURCES" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.S ${dir}/*.qrc)
    foreach(ex ${A_EXCLUDE})
        list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    set(has_cpp FALSE)
    foreach(s ${srcs} ${A_EXTRA_SOURCES})
        if(s MATCHES "\\.(cpp|c|S)$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(has_cpp)
        add_library(${name} STATIC ${srcs} ${A_EXTRA_SOURCES})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${A_DEPS})
        if(ORVO_UNITY)
            set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
    if(A_ENGINE)
        set_property(GLOBAL APPEND PROPERTY ORVO_ENGINE_TARGETS ${name})
    endif()
endfunction()

function(_orvo_collect_links target out)
    set(seen ${${out}})
    if(target IN_LIST seen OR NOT TARGET ${target})
        set(${out} ${seen} PARENT_SCOPE)
        return()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(l ${target} LINK_LIBRARIES)
        if(l)
            list(APPEND links ${l})
        endif()
    endif()
    get_target_property(il ${target} INTERFACE_LINK_LIBRARIES)
    if(il)
        list(APPEND links ${il})
    endif()
    foreach(dep ${links})
        if(TARGET ${dep})
            get_target_property(aliased ${dep} ALIASED_TARGET)
            if(aliased)
                set(dep ${aliased})
            endif()
            _orvo_collect_links(${dep} seen)
        endif()
    endforeach()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Engines run headless; a Widgets link anywhere below one is a design error.
function(orvo_check_engines)
    get_property(engines GLOBAL PROPERTY ORVO_ENGINE_TARGETS)
    foreach(e ${engines})
        set(all "")
        _orvo_collect_links(${e} all)
        foreach(t ${all})
            if(t MATCHES "Qt6::Widgets|Qt6::PrintSupport|Qt6::OpenGLWidgets")
                message(FATAL_ERROR "Engine library '${e}' links ${t}; engines must stay free of widget code.")
            endif()
        endforeach()
    endforeach()
endfunction()

# orvo_test(FOLDER [APP core|gui|widgets] [DEPS ...] [SLOW Suite.Test=SECONDS ...])
#   One GoogleTest executable per test folder, tests discovered before running.
#   Every test gets the label "quick" except those listed under SLOW, which get
#   "slow" and a COST of their rough running time, so that a parallel ctest
#   starts them first instead of waiting on them at the end.
function(orvo_test folder)
    cmake_parse_arguments(A "" "APP" "DEPS;SLOW" ${ARGN})
    if(NOT A_APP)
        set(A_APP core)
    endif()
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    if(NOT srcs)
        return()
    endif()
    string(REPLACE "/" "_" tname "test_${folder}")
    add_executable(${tname} ${srcs})
    target_link_libraries(${tname} PRIVATE orvo_test_main ${A_DEPS} GTest::gtest Qt6::Test)
    if(A_APP STREQUAL "widgets")
        target_link_libraries(${tname} PRIVATE Qt6::Widgets)
        target_compile_definitions(${tname} PRIVATE ORVO_TEST_APP_WIDGETS=1)
    elseif(A_APP STREQUAL "gui")
        target_compile_definitions(${tname} PRIVATE ORVO_TEST_APP_GUI=1)
    endif()
    # The app flavour is chosen in the shared main; compile it per executable.
    target_sources(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp)
    # Every folder that reaches the engines records what they ask of the
    # user (the headless default, in place of the program's).
    if(NOT folder MATCHES "^(platform|grammar)$")
        target_sources(${tname} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/HeadlessRecorder.cpp)
    endif()
    # Only the entry knows the checkout's path, so the other test sources
    # stay cached across checkouts.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp PROPERTIES
        COMPILE_DEFINITIONS "ORVO_SOURCE_DIR_DEFAULT=\"${CMAKE_SOURCE_DIR}\"")
    gtest_discover_tests(${tname}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)

    # Labels and costs, applied by ctest after the discovery above has listed
    # the tests.
    string(CONCAT script "if(${tname}_TESTS)\n"
        "  set(_quick \${${tname}_TESTS})\n")
    set(slow_names "")
    foreach(entry ${A_SLOW})
        if(NOT entry MATCHES "^([^=]+)=([0-9]+)$")
            message(FATAL_ERROR "orvo_test(${folder}): SLOW entry '${entry}' is not Suite.Test=SECONDS")
        endif()
        list(APPEND slow_names ${CMAKE_MATCH_1})
        # A renamed or removed test must not stay listed unnoticed.
        string(APPEND script "  list(FIND _quick \"${CMAKE_MATCH_1}\" _at)\n"
            "  if(_at LESS 0)\n"
            "    message(WARNING \"${tname}: slow test ${CMAKE_MATCH_1} not found\")\n"
            "  else()\n"
            "    set_tests_properties(\"${CMAKE_MATCH_1}\" PROPERTIES LABELS slow COST ${CMAKE_MATCH_2})\n"
            "    list(REMOVE_AT _quick \${_at})\n"
            "  endif()\n")
    endforeach()
    string(APPEND script "  if(_quick)\n"
        "    set_tests_properties(\${_quick} PROPERTIES LABELS quick)\n"
        "  endif()\n"
        "endif()\n")
    # Executables with a GUI application also run whole and shuffled in one
    # process (./orvo.sh test), less their slow tests, which ctest runs.
    if(NOT A_APP STREQUAL "core")
        list(JOIN slow_names ":" slow_names)
        set_property(GLOBAL APPEND PROPERTY ORVO_GUI_TESTS "${tname} -${slow_names}")
    endif()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${tname}_properties.cmake)
    file(WRITE ${file} "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

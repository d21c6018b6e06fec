# Helpers shared by every deliverable's CMakeLists.txt.

set(PLUME_PCH_HEADERS
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
  <QtCore/QDateTime> <QtCore/QHash> <QtCore/QPointer> <QtCore/QTimer>
  <QtWidgets/QWidget> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>
  <functional> <memory> <vector> <map>)
# Tests add GoogleTest, which every test program includes. (QtTest stays
# out: its header includes more of itself depending on which Qt modules the
# target links, so no one header would suit every test.) The suite's own
# header is named through an include folder, not by its full path, so that
# the header (and every test compiled with it) is the same in every checkout
# and the compiler cache serves one checkout with another's results.
set(PLUME_TEST_PCH_HEADERS ${PLUME_PCH_HEADERS}
  [["qtgtestprint.h"]]
  <gtest/gtest.h> <gmock/gmock.h> <QtWidgets/QApplication>)

# ---------------------------------------------------------------------------
# Layers. Every target of the suite has one; a target may link only targets
# of its own layer or below, and the configure fails otherwise. The layer
# comes from the target's folder, so a new deliverable needs nothing here:
#   platform                 platform/                  stands in for the platform
#   core                     core/                      data layer, hub and its client,
#                                                       menu table, component list
#   tables                   plume_tables() anywhere    the subsystems' table definitions
#   common                   common/                    mOften, the helper module
#   controls                 controls/                  shared widgets
#   component                every other subsystem folder (shell/, print/, basedata/, ...)
#   launcher                 shell/PlumeVesk            the launcher and the generated registry
#   top                      tests/, bench/, scripts/   tests, benchmarks and tools
set(PLUME_LAYERS platform core tables common controls component launcher top)
set(PLUME_FOLDER_LAYERS
  "platform=platform"
  "core=core"
  "common=common" "controls=controls" "shell/PlumeVesk=launcher"
  "tests=top" "bench=top" "scripts=top")

# The layer of targets defined in the current folder.
function(plume_folder_layer out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(best "")
  set(bestLength 0)
  foreach(entry ${PLUME_FOLDER_LAYERS})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 layer)
    string(LENGTH "${folder}" length)
    if((rel STREQUAL folder OR rel MATCHES "^${folder}/") AND length GREATER bestLength)
      set(best ${layer})
      set(bestLength ${length})
    endif()
  endforeach()
  if(NOT best)
    set(best component)
  endif()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Gives the target its layer (from its folder unless named) and records it
# for the check at the end of the configure.
function(plume_set_layer target)
  if(ARGC GREATER 1)
    set(layer ${ARGV1})
  else()
    plume_folder_layer(layer)
  endif()
  list(FIND PLUME_LAYERS ${layer} rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${target}: unknown layer '${layer}'")
  endif()
  set_target_properties(${target} PROPERTIES PLUME_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY PLUME_TARGETS ${target})
endfunction()

# Fails the configure when a target links a target of a higher layer.
function(plume_check_layers)
  get_property(targets GLOBAL PROPERTY PLUME_TARGETS)
  set(errors "")
  foreach(t ${targets})
    get_target_property(layer ${t} PLUME_LAYER)
    list(FIND PLUME_LAYERS ${layer} rank)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT libs)
      continue()
    endif()
    foreach(lib ${libs})
      if(NOT TARGET ${lib})
        continue()
      endif()
      get_target_property(libLayer ${lib} PLUME_LAYER)
      if(NOT libLayer)
        continue()
      endif()
      list(FIND PLUME_LAYERS ${libLayer} libRank)
      if(libRank GREATER rank)
        string(APPEND errors "  ${t} (${layer}) links ${lib} (${libLayer})\n")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "A target links a higher layer (see the layers in cmake/Plume.cmake):\n${errors}")
  endif()
endfunction()

# ---------------------------------------------------------------------------
# Headers. A library makes its folder's headers available under their path
# from the repository root ("core/PlumeSuperData/connection.h") to the
# targets that link it, and to no other: each library gets an include folder
# of its own in the build tree holding a link to its source folder. A target
# also sees its own folder's headers by their plain names.
function(plume_export_headers target scope)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  if(NOT EXISTS ${root}/${rel})
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_CURRENT_SOURCE_DIR} ${root})
endfunction()

# ---------------------------------------------------------------------------
# One precompiled header for the whole suite, built three times: for
# libraries (position-independent code), for programs (position-independent
# executables) and for tests (with GoogleTest). Every target
# reuses one of them instead of compiling its own. The header is compiled
# with the Qt include paths but without the QT_*_LIB definitions, so that it
# suits targets that use only part of Qt.
set(PLUME_PCH_INCLUDES
  $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(PlumePchLib OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
add_library(PlumePchExe OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_main.cpp)
add_library(PlumePchTest OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_test.cpp)
foreach(t PlumePchExe PlumePchTest)
  set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${t} PRIVATE -fPIE -fPIC) # as Qt compiles programs
endforeach()
# GoogleTest's own definition (-DGTEST_HAS_PTHREAD=1, an interface option)
# reaches every test target: the header must be compiled with it.
target_compile_options(PlumePchTest PRIVATE $<TARGET_PROPERTY:GTest::gtest,INTERFACE_COMPILE_OPTIONS>)
target_include_directories(PlumePchTest PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
foreach(t PlumePchLib PlumePchExe PlumePchTest)
  set_target_properties(${t} PROPERTIES AUTOMOC OFF)
  target_include_directories(${t} SYSTEM PRIVATE ${PLUME_PCH_INCLUDES})
  target_compile_definitions(${t} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
  target_compile_options(${t} PRIVATE -Wall -Wextra)
endforeach()
target_precompile_headers(PlumePchLib PRIVATE ${PLUME_PCH_HEADERS})
target_precompile_headers(PlumePchExe PRIVATE ${PLUME_PCH_HEADERS})
target_precompile_headers(PlumePchTest PRIVATE ${PLUME_TEST_PCH_HEADERS})

function(plume_common_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM PlumePchExe)
  else()
    target_precompile_headers(${target} REUSE_FROM PlumePchLib)
  endif()
endfunction()

# plume_library(<name> SOURCES ... [LIBS ...])
# A shared library: a control, a component or a layer.
function(plume_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  plume_export_headers(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  plume_common_settings(${name})
  plume_set_layer(${name})
endfunction()

# plume_component(<name> SOURCES ... LIBS ... REGISTER <function> PROGIDS <progid>...)
# A component: a shared library whose classes are registered by ProgID through
# the named function (declared `void <function>();` in the library). PROGIDS
# lists every ProgID that the function registers: the build writes them into
# the component table (bin/components.tbl), from which the registry loads the
# library the first time one of them is created. Nothing links a component
# to have it registered.
function(plume_component name)
  cmake_parse_arguments(A "" "REGISTER" "SOURCES;LIBS;PROGIDS" ${ARGN})
  if(NOT A_REGISTER OR NOT A_PROGIDS)
    message(FATAL_ERROR "plume_component(${name}): REGISTER and PROGIDS are required")
  endif()
  set(entry ${CMAKE_CURRENT_BINARY_DIR}/${name}_entry.cpp)
  file(CONFIGURE OUTPUT ${entry} CONTENT
"// Generated by CMake: the entry that the registry calls after loading ${name}.
void ${A_REGISTER}();
extern \"C\" __attribute__((visibility(\"default\"))) void plumeRegisterComponent()
{
    ${A_REGISTER}();
}
")
  plume_library(${name} SOURCES ${A_SOURCES} ${entry} LIBS ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY PLUME_COMPONENTS "${name}")
  foreach(id ${A_PROGIDS})
    string(TOUPPER "${id}" upper)
    get_property(owner GLOBAL PROPERTY "PLUME_PROGID_${upper}")
    if(owner)
      message(FATAL_ERROR "ProgID ${id} is declared by both ${owner} and ${name}")
    endif()
    set_property(GLOBAL PROPERTY "PLUME_PROGID_${upper}" "${name}")
    set_property(GLOBAL APPEND PROPERTY PLUME_COMPONENT_TABLE "${id}\t$<TARGET_FILE_NAME:${name}>\n")
  endforeach()
endfunction()

# plume_tables(<name> SOURCES ... REGISTER <function>)
# The table definitions a subsystem owns: sources in the subsystem's folder
# that include only core/PlumeSuperData/schema.h (and connection.h for
# seed rows), with a function that registers them (Schema::registerTable).
# They are built into the data library, whose registerAllTables() calls every
# such function before the database opens: every table exists from the
# start, whether or not its component was ever loaded.
function(plume_tables name)
  cmake_parse_arguments(A "" "REGISTER" "SOURCES" ${ARGN})
  if(NOT A_REGISTER)
    message(FATAL_ERROR "plume_tables(${name}): REGISTER <function> is required")
  endif()
  add_library(${name} OBJECT ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE PlumeSuperDataHeaders)
  plume_common_settings(${name})
  plume_set_layer(${name} tables)
  set_property(GLOBAL APPEND PROPERTY PLUME_TABLE_LIBS "${name}")
  set_property(GLOBAL APPEND PROPERTY PLUME_TABLE_FUNCTIONS "${A_REGISTER}")
endfunction()

# plume_executable(<name> SOURCES ... [LIBS ...])
function(plume_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  plume_export_headers(${name} PRIVATE)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  plume_common_settings(${name})
  plume_set_layer(${name})
endfunction()

# plume_test(<name> SOURCES ... [LIBS ...] [SERIAL])
# A GoogleTest program; each test case runs as its own ctest test in a
# process of its own, on the offscreen platform.
function(plume_test name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE PlumeTestSupport ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_precompile_headers(${name} REUSE_FROM PlumePchTest)
  # A test sits beside the code it tests and belongs to the top layer.
  plume_set_layer(${name} top)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${A_TIMEOUT})
  if(A_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# Scenario scripts run by plume-scenario against the real suite, one ctest
# test each (named plume_scenario.<prefix>.<script name>):
#   plume_scenarios(basedata SCRIPTS scenarios/partner.scenario …)
function(plume_scenarios prefix)
  cmake_parse_arguments(A "" "TIMEOUT" "SCRIPTS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  foreach(script ${A_SCRIPTS})
    get_filename_component(stem ${script} NAME_WE)
    add_test(NAME plume_scenario.${prefix}.${stem}
      COMMAND plume-scenario ${CMAKE_CURRENT_SOURCE_DIR}/${script})
    set_tests_properties(plume_scenario.${prefix}.${stem} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${A_TIMEOUT})
  endforeach()
endfunction()

# Writes a source that declares each function of the list and defines
# `function` calling each of them once.
function(plume_write_caller out function header namespace funcs)
  set(decls "")
  set(calls "")
  foreach(f ${funcs})
    string(APPEND decls "void ${f}();\n")
    string(APPEND calls "    ${f}();\n")
  endforeach()
  set(open "")
  set(close "")
  if(namespace)
    set(open "namespace ${namespace} {\n\n")
    set(close "\n} // namespace ${namespace}\n")
  endif()
  file(CONFIGURE OUTPUT ${out} CONTENT
"// Generated by CMake: ${header}
${decls}
${open}void ${function}()
{
    static bool done = false;
    if (done)
        return;
    done = true;
${calls}}
${close}")
endfunction()

# The automatic moc gives every target a source of its moc outputs,
# compiled with the precompiled header. For some 300 targets of the suite it
# is empty: none of their sources, nor the headers of the same name beside
# them (what the moc looks at), declares a meta-object (Q_OBJECT, Q_GADGET,
# Q_NAMESPACE) or includes a moc output; loading the precompiled header to
# compile nothing took an eighth of a clean build. Their source compiles
# without it. (Should such a target gain a meta-object before the next
# configure, the moc still runs and its output compiles, without the
# precompiled header.) Run once every target has its sources.
function(plume_plain_empty_mocs)
  get_property(targets GLOBAL PROPERTY PLUME_TARGETS)
  set(pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#include [\"<]moc_|\\.moc[\">]")
  foreach(t ${targets})
    get_target_property(automoc ${t} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    set(files "")
    foreach(src ${sources})
      if(src MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
      list(APPEND files ${path})
      if(path MATCHES "\\.(cpp|cc|cxx)$")
        string(REGEX REPLACE "\\.[a-z]+$" "" stem ${path})
        list(APPEND files ${stem}.h ${stem}.hpp ${stem}_p.h)
      endif()
    endforeach()
    set(needed FALSE)
    foreach(f ${files})
      if(EXISTS ${f})
        file(STRINGS ${f} hits REGEX "${pattern}" LIMIT_COUNT 1)
        if(hits)
          set(needed TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(NOT needed)
      get_target_property(binaryDir ${t} BINARY_DIR)
      set_source_files_properties(${binaryDir}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The generated parts, made once every subsystem has been added:
# - the component table (every ProgID and the library that registers it)
#   beside the libraries, and PlumeComponents: a target without code that
#   builds every component, for the launcher and the tests that create
#   components by ProgID (link it to have them built; nothing is linked);
# - the registration of every subsystem's tables (built into the data
#   library);
# - the layer check.
function(plume_generate_registries)
  get_property(libs GLOBAL PROPERTY PLUME_COMPONENTS)
  get_property(lines GLOBAL PROPERTY PLUME_COMPONENT_TABLE)
  string(REPLACE ";" "" content "${lines}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/components.tbl CONTENT
"# ProgID<TAB>library: generated by CMake from the PROGIDS of every component.
${content}")
  add_library(PlumeComponents INTERFACE)
  add_dependencies(PlumeComponents ${libs})

  get_property(tableLibs GLOBAL PROPERTY PLUME_TABLE_LIBS)
  get_property(tableFuncs GLOBAL PROPERTY PLUME_TABLE_FUNCTIONS)
  set(out ${CMAKE_BINARY_DIR}/generated/registeralltables.cpp)
  plume_write_caller(${out} registerAllTables "registers the tables of every subsystem." Schema "${tableFuncs}")
  target_sources(PlumeSuperData PRIVATE ${out})
  foreach(t ${tableLibs})
    target_sources(PlumeSuperData PRIVATE $<TARGET_OBJECTS:${t}>)
  endforeach()

  plume_check_layers()
  plume_plain_empty_mocs()
endfunction()

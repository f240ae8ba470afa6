# Building from the model: SQL scripts per target, dBase and Paradox table files, the
# generated application and the objects filter's rules (no Qt); then their dialogs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TAVIX_FILETABLES REQUIRED IMPORTED_TARGET pxlib shapelib)

add_library(tavix_dbbuild_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AppGen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlDialect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DdlSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServerKeywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TargetTypes.cpp
)
target_link_libraries(tavix_dbbuild_core PUBLIC tavix_surface tavix_diagramfile PRIVATE PkgConfig::TAVIX_FILETABLES)
# SQLite's own list of its keywords, for quoting names.
pkg_check_modules(TAVIX_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
target_link_libraries(tavix_dbbuild_core PRIVATE PkgConfig::TAVIX_SQLITE3)
# PostgreSQL's, with their categories, from the server's parser as libpg_query carries it.
find_library(TAVIX_PG_QUERY_KEYWORDS pg_query REQUIRED)
target_link_libraries(tavix_dbbuild_core PRIVATE ${TAVIX_PG_QUERY_KEYWORDS})

if(TAVIX_BUILD_GUI)
  add_library(tavix_dbbuild STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DdlDirectoryList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ErFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Ergen.cpp
  )
  target_link_libraries(tavix_dbbuild PUBLIC tavix_dbbuild_core tavix_qtplatform Qt6::Widgets)
endif()

# The drivers' writing side lives with the build that alone uses it.
target_sources(tavix_dbdrivers PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DdlDrivers.cpp)
target_link_libraries(tavix_dbbuild_core PUBLIC tavix_dbdrivers)

if(TAVIX_BUILD_GUI)
  # The build dialog's build-database mode.
  target_sources(tavix_dbtools PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DdlBuildPages.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/DdlWindowCommands.cpp)
  target_link_libraries(tavix_dbtools PUBLIC tavix_dbbuild)
endif()

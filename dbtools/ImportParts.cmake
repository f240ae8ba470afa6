# Importing SQL scripts: SQLite scripts run in memory, PostgreSQL scripts read by the
# server's own parser (libpg_query), both read back by reverse engineering (no Qt).
find_path(TAVIX_PG_QUERY_INCLUDE pg_query.h REQUIRED)
find_library(TAVIX_PG_QUERY_LIBRARY pg_query REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(TAVIX_IMPORT_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

add_library(tavix_dbimport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PgParseTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgScriptReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgScriptScanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgStatementApplier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgStatementKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgTableStatements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgTypeNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgTypeStatements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScriptLines.cpp
)
target_include_directories(tavix_dbimport PRIVATE ${TAVIX_PG_QUERY_INCLUDE})
target_link_libraries(tavix_dbimport PUBLIC tavix_dbdrivers
  PRIVATE ${TAVIX_PG_QUERY_LIBRARY} nlohmann_json::nlohmann_json PkgConfig::TAVIX_IMPORT_SQLITE3)

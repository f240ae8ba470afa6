# Checking a model for a build, comparing two models and writing migration scripts (no Qt).
target_sources(tavix_dbbuild_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CheckOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseSchema.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MigrationRebuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MigrationScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MigrationTrial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MigrationWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemaDiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TypeNarrowing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiffOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemaCheck.cpp
)
target_link_libraries(tavix_dbbuild_core PUBLIC tavix_reports_core)

if(TAVIX_BUILD_GUI)
  # Build | Compare with Database.
  target_sources(tavix_dbtools PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CompareDialog.cpp)
endif()

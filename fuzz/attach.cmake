# For a top-level CMakeLists.txt that has no HORDE_FUZZ option yet: scripts/fuzz passes this as
# CMAKE_PROJECT_horde_INCLUDE, and the fuzz targets are declared once the top level is read.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt)

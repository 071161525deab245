# The media synthesiser (coded pictures, sound, GPS, record interleaving), the sample recordings
# and demo folder built from it, the vidorra-fixtures program and their tests.
target_sources(vidorra_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/VideoSynth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSynth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpsSynth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaSynth.cpp
)
target_link_libraries(vidorra_testsupport PUBLIC PkgConfig::FFMPEG)
target_sources(vidorra_testsupport PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SampleRecordings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DemoFolder.cpp
)
target_link_libraries(vidorra_testsupport PUBLIC Threads::Threads)

add_executable(vidorra-fixtures ${CMAKE_CURRENT_LIST_DIR}/vidorra_fixtures.cpp)
target_link_libraries(vidorra-fixtures PRIVATE vidorra_testsupport)

if(VIDORRA_TESTS OR NOT DEFINED VIDORRA_TESTS)
  add_executable(test_media ${CMAKE_CURRENT_LIST_DIR}/test_media.cpp)
  target_link_libraries(test_media PRIVATE vidorra_testsupport GTest::gtest_main)
  vidorra_discover_tests(test_media LABELS headless)
endif()

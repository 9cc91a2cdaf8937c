# Builds TARGET in BUILD_DIR and succeeds only when that build fails with an
# error matching EXPECT: a build that fails for another reason is a failure.
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built; it must not")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "${TARGET} failed, but not with \"${EXPECT}\":\n${output}")
endif()
message(STATUS "${TARGET} failed as expected")

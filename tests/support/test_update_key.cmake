# A minisign key pair made for the tests, once per build folder, so that end-to-end tests can
# sign updates that the client accepts. The client is built with its public key in place of
# UPDATE_PUBKEY; VELMOR_TEST_UPDATE_SECRET_KEY names the secret key (no password).
set(test_update_key_dir ${CMAKE_BINARY_DIR}/test-update-key)
set(VELMOR_TEST_UPDATE_SECRET_KEY ${test_update_key_dir}/minisign.key)
set(test_update_public_key ${test_update_key_dir}/minisign.pub)

if(NOT EXISTS ${VELMOR_TEST_UPDATE_SECRET_KEY} OR NOT EXISTS ${test_update_public_key})
  find_program(MINISIGN_PROGRAM minisign REQUIRED)
  file(MAKE_DIRECTORY ${test_update_key_dir})
  execute_process(
    COMMAND ${MINISIGN_PROGRAM} -G -f -W -p ${test_update_public_key} -s ${VELMOR_TEST_UPDATE_SECRET_KEY}
    RESULT_VARIABLE minisign_result OUTPUT_QUIET ERROR_VARIABLE minisign_error)
  if(NOT minisign_result EQUAL 0)
    message(FATAL_ERROR "minisign could not make the tests' update key: ${minisign_error}")
  endif()
endif()

execute_process(COMMAND base64 -w0 ${test_update_public_key}
                OUTPUT_VARIABLE UPDATE_PUBKEY RESULT_VARIABLE base64_result)
if(NOT base64_result EQUAL 0 OR UPDATE_PUBKEY STREQUAL "")
  message(FATAL_ERROR "could not read ${test_update_public_key}")
endif()
message(STATUS "The client is built with the tests' update key (${test_update_public_key}); "
               "set VELMOR_TEST_UPDATE_KEY=OFF to build it with UPDATE_PUBKEY")

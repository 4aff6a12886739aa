# velmor_embed_file(<target> <input> <symbol>)
# Turns a file into a C++ source in the build tree that defines
#   extern const std::span<const std::uint8_t> <symbol>;   (namespace embedded)
# and adds it to <target>. Generated files never land in the source tree.
function(velmor_embed_file target input symbol)
  get_filename_component(input_abs "${input}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input_abs} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_file_run.cmake"
    DEPENDS "${input_abs}" "${PROJECT_SOURCE_DIR}/cmake/embed_file_run.cmake"
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# The tests' model of edges, written by their model writer into the build
# folder for a benchmark or fuzz target, whose code finds it through the
# definition given.
function(tarn_edges_model target definition)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(model ${CMAKE_CURRENT_BINARY_DIR}/${target}_edges.tmo)
  add_custom_command(
    OUTPUT ${model}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/support/make_tmo.py edges ${model}
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/make_tmo.py
    VERBATIM)
  add_custom_target(${target}_edges DEPENDS ${model})
  add_dependencies(${target} ${target}_edges)
  target_compile_definitions(${target} PRIVATE ${definition}="${model}")
endfunction()

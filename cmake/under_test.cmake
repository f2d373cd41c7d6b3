# program_under_test(NAME PACKAGED TARGET FIXTURE): the program an end-to-end
# test runs is the one users download, PACKAGED (unpacked from its package
# by the fixture FIXTURE, cmake/shipped.cmake); without packages at hand, as
# in the sanitizer build, which tests its own instrumented program, it is
# this build's TARGET. Sets NAME_under_test and NAME_fixture.
function(program_under_test name packaged target fixture)
  if(packaged)
    set(${name}_under_test ${packaged} PARENT_SCOPE)
    set(${name}_fixture ${fixture} PARENT_SCOPE)
  else()
    set(${name}_under_test $<TARGET_FILE:${target}> PARENT_SCOPE)
    set(${name}_fixture "" PARENT_SCOPE)
  endif()
endfunction()

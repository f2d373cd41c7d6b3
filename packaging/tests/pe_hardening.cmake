# The exploit mitigations of every shipped Windows program, read from the
# program and its debug file in the release (pe_hardening.py), and the same
# check on a probe built without each one in turn, which it must refuse by
# name. Included from this folder's CMakeLists.txt.
if(NOT WIN32)
  return()
endif()

set(hardening_debug ${SHIPPED_DIR}/debug/windows-${RELEASE_ARCH})
if(SHIPPED_VOLTAMP)
  add_test(NAME shipped.voltamp.hardening
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/pe_hardening.py ${SHIPPED_VOLTAMP}
                   --debug ${hardening_debug}/Voltamp.exe.debug --protected ^_ZN7voltamp)
  set_tests_properties(shipped.voltamp.hardening PROPERTIES FIXTURES_REQUIRED shipped.voltamp LABELS shipped)
endif()
if(SHIPPED_MUTEFIELD)
  add_test(NAME shipped.mutefield.hardening
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/pe_hardening.py ${SHIPPED_MUTEFIELD}
                   --debug ${hardening_debug}/Mutefield.exe.debug --protected ^_ZN9mutefield
                   --protected "^_ZNK?[0-9]+Q[A-Za-z]")
  set_tests_properties(shipped.mutefield.hardening PROPERTIES FIXTURES_REQUIRED shipped.mutefield LABELS shipped)
endif()

# The probe as the shipping build makes the programs (cmake/shipping.cmake),
# and with one mitigation left out in each row: name | compile options |
# link options (each space-separated) | what the check must say is missing
# (nothing for the whole one, which must pass).
set(hardened_link "-fstack-protector-strong")
if(RELEASE_ARCH STREQUAL "x86")
  string(APPEND hardened_link " -Wl,--no-seh")
endif()
set(probes
  "hardened|-fstack-protector-strong|${hardened_link}|"
  "no_stack_protection||${hardened_link}|stack protection: no __stack_chk_fail"
  "no_dep|-fstack-protector-strong|${hardened_link} -Wl,--disable-nxcompat|DEP: not marked NX_COMPAT"
  "no_aslr|-fstack-protector-strong|${hardened_link} -Wl,--disable-dynamicbase|ASLR: not marked DYNAMIC_BASE"
  "writable_code|-fstack-protector-strong -DWRITABLE_CODE|${hardened_link}|no writable and executable section: [.]wxcode is both")
if(RELEASE_ARCH STREQUAL "x86")
  list(APPEND probes "seh_handlers_allowed|-fstack-protector-strong|-fstack-protector-strong|SEH: not marked NO_SEH")
else()
  list(APPEND probes "no_high_entropy_aslr|-fstack-protector-strong|${hardened_link} -Wl,--disable-high-entropy-va|high-entropy ASLR: not marked HIGH_ENTROPY_VA")
endif()
foreach(row IN LISTS probes)
  string(REPLACE "|" ";" fields "${row}|")
  list(GET fields 0 name)
  list(GET fields 1 compile)
  list(GET fields 2 link)
  list(GET fields 3 missing)
  separate_arguments(compile UNIX_COMMAND "${compile}")
  separate_arguments(link UNIX_COMMAND "${link}")
  add_executable(hardening_probe_${name} hardening_probe.cpp)
  target_compile_options(hardening_probe_${name} PRIVATE ${compile})
  target_link_options(hardening_probe_${name} PRIVATE ${link})
  if(missing)
    set(test shipped.hardening_check_catches_${name})
  else()
    set(test shipped.hardening_check_passes_the_${name}_probe)
  endif()
  add_test(NAME ${test}
           COMMAND ${PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/pe_hardening.py $<TARGET_FILE:hardening_probe_${name}>
                   --protected ^_ZN5probe)
  set_tests_properties(${test} PROPERTIES LABELS shipped)
  if(missing)
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "lacks ${missing}")
  endif()
endforeach()

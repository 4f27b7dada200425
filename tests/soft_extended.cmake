# The software Extended against the x87 unit, bit for bit (x86 builds with the unit only).
if(NOT VELMORAS_SOFT_EXTENDED)
  velmoras_test(soft_extended_test soft_extended_test.cpp)
endif()

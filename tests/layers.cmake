# The folders depend one way (tools/check-layers.sh names the order): no include points back up.
add_test(NAME folders_depend_one_way COMMAND ${PROJECT_SOURCE_DIR}/tools/check-layers.sh)

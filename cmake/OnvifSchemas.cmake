# The official ONVIF schemas the tests check bodies and tables against (third_party/onvif-schemas) and
# the offline validator that runs them (testing/onvif-validator): the one place the build names them.
set(TAVORIN_ONVIF_SCHEMAS_DIR "${PROJECT_SOURCE_DIR}/third_party/onvif-schemas")
set(TAVORIN_ONVIF_VALIDATOR "${PROJECT_SOURCE_DIR}/testing/onvif-validator/validate-body.sh")

# tavorin_use_onvif_schemas(TARGET)
# Gives TARGET's sources two string macros: TAVORIN_ONVIF_SCHEMAS, the schema folder (for example
# TAVORIN_ONVIF_SCHEMAS "/onvif-specs/wsdl/ver10/schema/onvif.xsd"), and TAVORIN_ONVIF_VALIDATOR, the
# validator script (`validate-body.sh FILE` prints "valid"; derive.py beside it).
function(tavorin_use_onvif_schemas target)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE TAVORIN_ONVIF_SCHEMAS="${TAVORIN_ONVIF_SCHEMAS_DIR}"
      TAVORIN_ONVIF_VALIDATOR="${TAVORIN_ONVIF_VALIDATOR}")
  endif()
endfunction()

/*
 * Declares the imaging value types, each as a struct whose members come from one
 * ONVIF_SCHEMA_VALUE list of (kind, type, name) entries in the tt: namespace. Four local macros
 * stamp out structs that share a member list, so every first-version type and its second-version
 * twin have exactly the same members under different type names. The macros are undefined at the
 * end of the header, so they are not visible to files that include it. ImagingSettings20 and
 * ImagingSettings gather the sub-settings as optional members. Only ImagingSettings20 places some
 * of its members under numbered Extension levels and sets a kForm extension rule.
 */
#pragma once
// Image settings of a video source, first and second version, with their sub-settings. Plain values
// (onvif/schema/fields.hpp): no shared state, safe to use from any thread.
#include <optional>
#include <string>

#include "onvif/schema/duration.hpp"
#include "onvif/schema/enums.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/ptz_values.hpp"

// The mode-and-level sub-settings differ only in their name and the enumeration of their mode.
#define ONVIF_DETAIL_MODE_AND_LEVEL(Type, ModeEnum)                                                                 \
  struct Type {                                                                                                     \
    ONVIF_SCHEMA_VALUE(Type, "tt:", (element, std::optional<ModeEnum>, Mode)(element, std::optional<float>, Level)) \
  };

// The exposure, focus and white balance settings have the same members in both versions.
#define ONVIF_DETAIL_EXPOSURE(Type)                                                                                  \
  struct Type {                                                                                                      \
    ONVIF_SCHEMA_VALUE(Type, "tt:",                                                                                  \
                       (element, std::optional<EXPOSUREMODE>, Mode)(element, std::optional<EXPOSUREPRIORITY>,        \
                                                                    Priority)(element, std::optional<Rectangle>,     \
                                                                              Window)(element, std::optional<float>, \
                                                                                      MinExposureTime)(              \
                           element, std::optional<float>, MaxExposureTime)(element, std::optional<float>, MinGain)(  \
                           element, std::optional<float>, MaxGain)(element, std::optional<float>,                    \
                                                                   MinIris)(element, std::optional<float>, MaxIris)( \
                           element, std::optional<float>, ExposureTime)(element, std::optional<float>,               \
                                                                        Gain)(element, std::optional<float>, Iris))  \
  };
// Focus members are an AutoFocusMode enumeration plus DefaultSpeed, NearLimit and FarLimit as
// floats. FocusConfiguration and FocusConfiguration20 both expand from this macro.
#define ONVIF_DETAIL_FOCUS(Type)                                                                          \
  struct Type {                                                                                           \
    ONVIF_SCHEMA_VALUE(Type, "tt:",                                                                       \
                       (element, std::optional<AUTOFOCUSMODE>,                                            \
                        AutoFocusMode)(element, std::optional<float>,                                     \
                                       DefaultSpeed)(element, std::optional<float>,                       \
                                                     NearLimit)(element, std::optional<float>, FarLimit)) \
  };
// Each gain is an optional float. An absent CrGain or CbGain therefore stays distinct from a gain
// of 0.
#define ONVIF_DETAIL_WHITE_BALANCE(Type)                                                                     \
  struct Type {                                                                                              \
    ONVIF_SCHEMA_VALUE(Type, "tt:",                                                                          \
                       (element, std::optional<WHITEBALANCEMODE>,                                            \
                        Mode)(element, std::optional<float>, CrGain)(element, std::optional<float>, CbGain)) \
  };

namespace onvif {

// Second version (tt:BacklightCompensation20 and so on) and the extension sub-settings.
ONVIF_DETAIL_MODE_AND_LEVEL(BacklightCompensation20, BACKLIGHTCOMPENSATION)
ONVIF_DETAIL_MODE_AND_LEVEL(WideDynamicRange20, WIDEDYNAMICMODE)
ONVIF_DETAIL_MODE_AND_LEVEL(ImageStabilization, IMAGESTABILIZATIONMODE)
ONVIF_DETAIL_MODE_AND_LEVEL(ToneCompensation, TONECOMPENSATIONMODE)
ONVIF_DETAIL_MODE_AND_LEVEL(Defogging, DEFOGGINGMODE)
ONVIF_DETAIL_EXPOSURE(Exposure20)
ONVIF_DETAIL_FOCUS(FocusConfiguration20)
ONVIF_DETAIL_WHITE_BALANCE(WhiteBalance20)

// tt:NoiseReduction.
struct NoiseReduction {
  // Holds a level but no mode, so it is written by hand rather than with the mode-and-level macro.
  // ImagingSettings20 holds it at the third Extension level.
  ONVIF_SCHEMA_VALUE(NoiseReduction, "tt:", (element, std::optional<float>, Level))
};

// tt:IrCutFilterAutoAdjustment.
struct IrCutFilterAutoAdjustment {
  // BoundaryType is a plain string rather than an enumeration, so it can hold any text.
  // ResponseTime uses the Duration type from duration.hpp, and BoundaryOffset is a float.
  ONVIF_SCHEMA_VALUE(IrCutFilterAutoAdjustment, "tt:",
                     (element, std::optional<std::string>,
                      BoundaryType)(element, std::optional<float>, BoundaryOffset)(element, std::optional<Duration>,
                                                                                   ResponseTime))
};

// First version: the twins of the second-version values.
ONVIF_DETAIL_MODE_AND_LEVEL(BacklightCompensation, BACKLIGHTCOMPENSATION)
ONVIF_DETAIL_MODE_AND_LEVEL(WideDynamicRange, WIDEDYNAMICMODE)
ONVIF_DETAIL_EXPOSURE(Exposure)
ONVIF_DETAIL_FOCUS(FocusConfiguration)
ONVIF_DETAIL_WHITE_BALANCE(WhiteBalance)

// tt:ImagingSettings20: five more sub-settings inside three nested Extension levels, all three
// written as soon as one of them is set.
struct ImagingSettings20 {
  // Covers the InExtension(1), (2) and (3) members below. For example, setting only
  // NoiseReduction, which sits at level 3, still writes the level 1 and level 2 Extension wrappers
  // that enclose it.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAllLevels};
  // The members up to WhiteBalance sit directly in the element. ImageStabilization goes to
  // Extension level 1 and IrCutFilterAutoAdjustment to level 2. ToneCompensation, Defogging and
  // NoiseReduction share level 3. The extension types are qualified with onvif:: because each
  // member has the same name as its type. Without the qualification, the member would be found in
  // class scope instead of the type.
  ONVIF_SCHEMA_VALUE(
      ImagingSettings20, "tt:",
      (element, std::optional<BacklightCompensation20>,
       BacklightCompensation)(element, std::optional<float>, Brightness)(element, std::optional<float>,
                                                                         ColorSaturation)(element, std::optional<float>,
                                                                                          Contrast)(
          element, std::optional<Exposure20>, Exposure)(element, std::optional<FocusConfiguration20>,
                                                        Focus)(element, std::optional<IRCUTFILTERMODE>, IrCutFilter)(
          element, std::optional<float>, Sharpness)(element, std::optional<WideDynamicRange20>, WideDynamicRange)(
          element, std::optional<WhiteBalance20>,
          WhiteBalance)(element.InExtension(1), std::optional<onvif::ImageStabilization>, ImageStabilization)(
          element.InExtension(2), std::optional<onvif::IrCutFilterAutoAdjustment>,
          IrCutFilterAutoAdjustment)(element.InExtension(3), std::optional<onvif::ToneCompensation>,
                                     ToneCompensation)(element.InExtension(3), std::optional<onvif::Defogging>,
                                                       Defogging)(element.InExtension(3),
                                                                  std::optional<onvif::NoiseReduction>, NoiseReduction))
};

// tt:ImagingSettings (no extension members).
struct ImagingSettings {
  // Holds the same first ten members as ImagingSettings20, in the same order, but has no extension
  // members and no kForm. Types that share a member's name are qualified with onvif:: so the
  // member does not hide them. FocusConfiguration needs no qualification because its member is
  // called Focus.
  ONVIF_SCHEMA_VALUE(ImagingSettings, "tt:",
                     (element, std::optional<onvif::BacklightCompensation>,
                      BacklightCompensation)(element, std::optional<float>, Brightness)(element, std::optional<float>,
                                                                                        ColorSaturation)(
                         element, std::optional<float>, Contrast)(element, std::optional<onvif::Exposure>, Exposure)(
                         element, std::optional<FocusConfiguration>,
                         Focus)(element, std::optional<IRCUTFILTERMODE>,
                                IrCutFilter)(element, std::optional<float>,
                                             Sharpness)(element, std::optional<onvif::WideDynamicRange>,
                                                        WideDynamicRange)(element, std::optional<onvif::WhiteBalance>,
                                                                          WhiteBalance))
};

}  // namespace onvif

#undef ONVIF_DETAIL_MODE_AND_LEVEL
#undef ONVIF_DETAIL_EXPOSURE
#undef ONVIF_DETAIL_FOCUS
#undef ONVIF_DETAIL_WHITE_BALANCE

/*
 * Registers the kit's enumerations, settings classes, lists and components with the class
 * library's property registry, so that form descriptions can stream them. RegisterKitClasses is
 * the single entry point and runs the steps in a fixed order: window classes, enumeration names,
 * button styles, caption and surface settings, then components and lists. Each TClassRegistration
 * names the class and its base, then chains property descriptions with a getter, a setter and,
 * where given, a default. Defined properties read and write their own data, and a writer that
 * returns no value stores nothing.
 */
#include "widgets/KitRegistration.h"

#include "platform/classes/PropertyRegistry.h"
#include "platform/gui/GuiRegistration.h"
#include "widgets/KitBevel.h"
#include "widgets/KitButtonBase.h"
#include "widgets/KitCaptions.h"
#include "widgets/KitClass.h"
#include "widgets/KitContainerComponent.h"
#include "widgets/KitCustomImageList.h"
#include "widgets/KitEffects.h"
#include "widgets/KitFill.h"
#include "widgets/KitGradient.h"
#include "widgets/KitImageList.h"
#include "widgets/KitIniCtrl.h"
#include "widgets/KitLists.h"
#include "widgets/KitPlacement.h"
#include "widgets/KitXPStyles.h"

#include <algorithm>
#include <cmath>

namespace {

void RegisterKitEnumerations()
{
    // Each name list follows its enumeration's declared order; compare TKitSavePixelFormat with
    // KitLists.h and the three dialog enumerations with KitPlacement.h. When an enumeration
    // changes, keep its name list in step.
    RegisterEnum<TKitThreeDStyle>("TKitThreeDStyle", {"tdNone", "tdSunken", "tdRaised", "tdSunkenShadow", "tdRaisedShadow",
                                                      "tdPColorSunken", "tdPColorRaised", "tdShadow", "tdOutline", "tdExtrude",
                                                      "tdExtrudeEnh"});
    RegisterEnum<TKitThreeDOrientation>("TKitThreeDOrientation", {"toBottomLeft", "toBottomRight", "toTopLeft", "toTopRight"});
    RegisterEnum<TKitDisabledStyle>("TKitDisabledStyle", {"dsAuto", "dsStandard", "ds3d", "dsNone"});
    RegisterEnum<TKitAlignment>("TKitAlignment", {"agTopLeft", "agTopCenter", "agTopRight", "agCenterLeft", "agCenter",
                                                  "agCenterRight", "agBottomLeft", "agBottomCenter", "agBottomRight"});
    RegisterEnum<TKitTextArrange>("TKitTextArrange", {"taLeft", "taLeftTop", "taRight", "taRightTop", "taTop", "taTopLeft",
                                                      "taBottom", "taBottomLeft"});
    RegisterEnum<TKitArrowPosition>("TKitArrowPosition", {"apRightText", "apLeftText", "apRightGlyph", "apLeftGlyph"});
    RegisterEnum<TKitGradientStyle>("TKitGradientStyle", {"gstHorizontal", "gstVertical", "gstSquare", "gstElliptic", "gstTopLeft",
                                                          "gstTopRight", "gstBottomLeft", "gstBottomRight", "gstTopLeftDiagonal",
                                                          "gstTopRightDiagonal"});
    RegisterEnum<TKitFillStyle>("TKitFillStyle", {"sfNone", "sfBrushBitmap", "sfBrush", "sfBitmap", "sfBitmapList", "sfGradient"});
    RegisterEnum<TKitTileMode>("TKitTileMode", {"tmNone", "tmCenter", "tmStretch", "tmTile"});
    RegisterEnum<TKitFillOption>("TKitFillOption", {"foFillInner", "foQuickDraw", "foGrUseBitmap"});
    RegisterEnum<TKitBevelStyle>("TKitBevelStyle", {"bvNone", "bvLowered", "bvRaised", "bvFrameLowered", "bvFrameRaised", "bvNormal",
                                                    "bvShadow"});
    RegisterEnum<TKitBevelMode>("TKitBevelMode", {"bmCustom", "bmStandard", "bmEdge", "bmWindows"});
    RegisterEnum<TKitBorderStyle>("TKitBorderStyle", {"lsNone", "lsSingle", "lsLowered", "lsRaised", "lsRaisedspb", "lsLoweredspb",
                                                      "lsRaisedExt", "lsLoweredExt", "lsFrameInset", "lsFrameOffset", "lsWindowBorder",
                                                      "lsSingleRaised", "lsSingleLowered", "lsDoubleRaised", "lsDoubleLowered"});
    RegisterEnum<TKitEdgeStyle>("TKitEdgeStyle", {"etRaisedInner", "etRaisedOuter", "etSunkenInner", "etSunkenOuter", "etBump",
                                                  "etEtched", "etRaised", "etSunken"});
    RegisterEnum<TKitFrameSide>("TKitFrameSide", {"fsBottom", "fsLeft", "fsRight", "fsTop"});
    // TKitPathPrefix is used by the containers' PathPrefix and by TKitIniCtrl's IniPrefix below.
    RegisterEnum<TKitPathPrefix>("TKitPathPrefix", {"ppWindows", "ppSystem", "ppProgram", "ppFixed"});
    RegisterEnum<TKitSavePixelFormat>("TKitSavePixelFormat", {"spfDefault", "spf1bit", "spf4bit", "spf8bit", "spf16bit"});
    RegisterEnum<TKitRegRootKey>("TKitRegRootKey", {"rpClassesRoot", "rpCurrentUser", "rpLocalMachine", "rpUsers", "rpCurrentConfig",
                                                    "rpDynData"});
    RegisterEnum<TKitIniTarget>("TKitIniTarget", {"itIniFile", "itRegistry", "itAuto"});
    RegisterEnum<TKitIniCryptMode>("TKitIniCryptMode", {"icmKey", "icmTextKey", "icmCustom"});
    RegisterEnum<TKitDlgPosition>("TKitDlgPosition", {"bpCustom", "bpTopLeft", "bpTopCenter", "bpTopRight", "bpCenterLeft", "bpCenter",
                                                      "bpCenterRight", "bpBottomLeft", "bpBottomCenter", "bpBottomRight"});
    RegisterEnum<TKitDlgPosRel>("TKitDlgPosRel", {"brScreen", "brScreenWorkArea", "brMainForm", "brActiveWindow"});
    RegisterEnum<TKitDlgEffect>("TKitDlgEffect", {"deNone", "deExplode", "deExplodeExt"});
}

void RegisterCaptionSettings()
{
    // TKitObject is registered here, before the settings classes derived from it in this step, in
    // RegisterSurfaceSettings and in RegisterListClasses, all of which run later.
    TClassRegistration<TKitObject, TPersistent>("TKitObject");
    // Colour properties are registered as integers; their defaults are the library's colour
    // constants.
    TClassRegistration<TKit3DCaption, TKitObject>("TKit3DCaption")
        .Enum("DisabledStyle", &TKit3DCaption::DisabledStyle, &TKit3DCaption::SetDisabledStyle, TKitDisabledStyle::dsAuto)
        .Integer("LightDepth", &TKit3DCaption::LightDepth, &TKit3DCaption::SetLightDepth, 1)
        .Integer("ShadowDepth", &TKit3DCaption::ShadowDepth, &TKit3DCaption::SetShadowDepth, 1)
        .Integer("LightColor", &TKit3DCaption::LightColor, &TKit3DCaption::SetLightColor, clBtnHighlight)
        .Integer("ShadowColor", &TKit3DCaption::ShadowColor, &TKit3DCaption::SetShadowColor, clBtnShadow)
        .Enum("Style", &TKit3DCaption::Style, &TKit3DCaption::SetStyle, TKitThreeDStyle::tdNone)
        .Enum("Orientation", &TKit3DCaption::Orientation, &TKit3DCaption::SetOrientation, TKitThreeDOrientation::toTopLeft)
        .Integer("Tracing", &TKit3DCaption::Tracing, &TKit3DCaption::SetTracing, 0);
    // Lists only the properties this class adds to TKit3DCaption.
    TClassRegistration<TKitFxCaption, TKit3DCaption>("TKitFxCaption")
        .Integer("Angle", &TKitFxCaption::Angle, &TKitFxCaption::SetAngle, 0)
        .Integer("PosX", &TKitFxCaption::PosX, &TKitFxCaption::SetPosX, 0)
        .Integer("PosY", &TKitFxCaption::PosY, &TKitFxCaption::SetPosY, 0);
    // Spacing defaults to 2 and Alignment to agTopLeft for plain glyph-and-text layouts.
    TClassRegistration<TKitGlyphTextLayout, TKitObject>("TKitGlyphTextLayout")
        .Enum("AlignText2Glyph", &TKitGlyphTextLayout::AlignText2Glyph, &TKitGlyphTextLayout::SetAlignText2Glyph,
              TKitTextArrange::taRight)
        .Integer("OffsetX", &TKitGlyphTextLayout::OffsetX, &TKitGlyphTextLayout::SetOffsetX, 0)
        .Integer("OffsetY", &TKitGlyphTextLayout::OffsetY, &TKitGlyphTextLayout::SetOffsetY, 0)
        .Integer("Spacing", &TKitGlyphTextLayout::Spacing, &TKitGlyphTextLayout::SetSpacing, 2)
        .Enum("Alignment", &TKitGlyphTextLayout::Alignment, &TKitGlyphTextLayout::SetAlignment, TKitAlignment::agTopLeft);
    // Alignment is registered again with agCenter in place of the layout default agTopLeft, so a
    // centered button layout counts as default.
    TClassRegistration<TKitButtonLayout, TKitGlyphTextLayout>("TKitButtonLayout")
        .Enum("Alignment", &TKitButtonLayout::Alignment, &TKitButtonLayout::SetAlignment, TKitAlignment::agCenter)
        .Boolean("Arrow", &TKitButtonLayout::Arrow, &TKitButtonLayout::SetArrow, false)
        .Integer("ArrowColor", &TKitButtonLayout::ArrowColor, &TKitButtonLayout::SetArrowColor, clBlack)
        .Integer("ArrowIndent", &TKitButtonLayout::ArrowIndent, &TKitButtonLayout::SetArrowIndent, 3)
        .Enum("ArrowPosition", &TKitButtonLayout::ArrowPosition, &TKitButtonLayout::SetArrowPosition, TKitArrowPosition::apRightText)
        .Integer("ArrowSize", &TKitButtonLayout::ArrowSize, &TKitButtonLayout::SetArrowSize, 3);
}

void RegisterSurfaceSettings()
{
    // ColorList has no getter or setter; ReadColorList and WriteColorList stream it themselves.
    TClassRegistration<TKitGradient, TKitObject>("TKitGradient")
        .Integer("ColorCount", &TKitGradient::ColorCount, &TKitGradient::SetColorCount, 16)
        .Integer("Color", &TKitGradient::Color, &TKitGradient::SetColor, clBlue)
        .Integer("EndColor", &TKitGradient::EndColor, &TKitGradient::SetEndColor, clBlack)
        .Boolean("PaletteRealize", &TKitGradient::PaletteRealize, &TKitGradient::SetPaletteRealize, false)
        .Enum("Style", &TKitGradient::Style, &TKitGradient::SetStyle, TKitGradientStyle::gstVertical)
        .Boolean("TwoColors", &TKitGradient::TwoColors, &TKitGradient::SetTwoColors, true)
        .Defined("ColorList", &TKitGradient::ReadColorList, &TKitGradient::WriteColorList);
    // Bitmap and Gradient have only an accessor that returns the owned object, without a setter.
    TClassRegistration<TKitShapeFill, TKitObject>("TKitShapeFill")
        .Object("Bitmap", [](TKitShapeFill& fill) -> TBitmap& { return fill.Bitmap(); })
        .Object("Gradient", [](TKitShapeFill& fill) -> TKitGradient& { return fill.Gradient(); })
        .Enum("Style", &TKitShapeFill::Style, &TKitShapeFill::SetStyle, TKitFillStyle::sfBrush)
        .Enum("TileMode", &TKitShapeFill::TileMode, &TKitShapeFill::SetTileMode, TKitTileMode::tmTile);
    // Style is registered again with sfNone in place of the shape fill's sfBrush. Options defaults
    // to foFillInner together with foGrUseBitmap, leaving foQuickDraw off.
    TClassRegistration<TKitFillObject, TKitShapeFill>("TKitFillObject")
        .Enum("Style", &TKitFillObject::Style, &TKitFillObject::SetStyle, TKitFillStyle::sfNone)
        .Enum("Alignment", &TKitFillObject::Alignment, &TKitFillObject::SetAlignment, TKitAlignment::agTopLeft)
        .Integer("OffsetX", &TKitFillObject::OffsetX, &TKitFillObject::SetOffsetX, 0)
        .Integer("OffsetY", &TKitFillObject::OffsetY, &TKitFillObject::SetOffsetY, 0)
        .Object("Brush", [](TKitFillObject& fill) -> TBrush& { return fill.Brush(); })
        .Set<TKitFillOption>("Options", &TKitFillObject::Options, &TKitFillObject::SetOptions,
                             KitFillOptionBit(TKitFillOption::foFillInner) | KitFillOptionBit(TKitFillOption::foGrUseBitmap));
    // BorderSides defaults to every side (kitAllFrameSides), and both bevel widths default to 1.
    TClassRegistration<TKitBevel, TKitObject>("TKitBevel")
        .Enum("StyleInner", &TKitBevel::StyleInner, &TKitBevel::SetStyleInner, TKitBevelStyle::bvNone)
        .Enum("StyleOuter", &TKitBevel::StyleOuter, &TKitBevel::SetStyleOuter, TKitBevelStyle::bvNone)
        .Integer("WidthInner", &TKitBevel::WidthInner, &TKitBevel::SetWidthInner, 1)
        .Integer("WidthOuter", &TKitBevel::WidthOuter, &TKitBevel::SetWidthOuter, 1)
        .Integer("BorderColor", &TKitBevel::BorderColor, &TKitBevel::SetBorderColor, clBtnFace)
        .Integer("BorderInnerWidth", &TKitBevel::BorderInnerWidth, &TKitBevel::SetBorderInnerWidth, 0)
        .Integer("BorderWidth", &TKitBevel::BorderWidth, &TKitBevel::SetBorderWidth, 0)
        .Set<TKitFrameSide>("BorderSides", &TKitBevel::BorderSides, &TKitBevel::SetBorderSides, kitAllFrameSides)
        .Enum("EdgeStyle", &TKitBevel::EdgeStyle, &TKitBevel::SetEdgeStyle, TKitEdgeStyle::etEtched)
        .Integer("LightColor", &TKitBevel::LightColor, &TKitBevel::SetLightColor, clBtnHighlight)
        .Enum("Mode", &TKitBevel::Mode, &TKitBevel::SetMode, TKitBevelMode::bmCustom)
        .Integer("ShadowColor", &TKitBevel::ShadowColor, &TKitBevel::SetShadowColor, clBtnShadow)
        .Enum("StandardStyle", &TKitBevel::StandardStyle, &TKitBevel::SetStandardStyle, TKitBorderStyle::lsSingleLowered);
    // A named list is stored through Reference, while Internal writes a tag only for the global
    // container's bitmap or image list. Strength example: 0.6 in single precision reads back as
    // about 0.6000000238; times 1e6 that rounds to 600000, and divided again it equals the 0.6
    // default.
    TClassRegistration<TKitAlphaObject, TKitObject>("TKitAlphaObject")
        .Reference("ImageList", &TKitAlphaObject::ImageList, &TKitAlphaObject::SetImageList)
        // Compared in millionths, so that the single-precision default counts as 0.6.
        .Float("Strength", [](const TKitAlphaObject& alpha) { return std::round(alpha.Strength() * 1e6) / 1e6; },
               &TKitAlphaObject::SetStrength, 0.6)
        .Integer("ImageIndex", &TKitAlphaObject::ImageIndex, &TKitAlphaObject::SetImageIndex, 0)
        .Integer("ListIndex", &TKitAlphaObject::ListIndex, &TKitAlphaObject::SetListIndex, 0)
        .Object("FillObject", [](TKitAlphaObject& alpha) -> TKitFillObject& { return alpha.FillObject(); })
        // A list of the global container is referenced by its tag.
        .Defined(
            "Internal", [](TKitAlphaObject& alpha, const std::string& tag) { alpha.SetImageList(KitReadListReference(tag)); },
            [](const TKitAlphaObject& alpha) { return KitWriteListReference(alpha.ImageList()); });
    // AlphaBlend nests the alpha settings registered above, so its image list follows the same
    // reference and tag rules.
    TClassRegistration<TKitBitmapEffectObject, TKitObject>("TKitBitmapEffectObject")
        .Object("AlphaBlend", [](TKitBitmapEffectObject& effect) -> TKitAlphaObject& { return effect.AlphaBlend(); })
        .Boolean("Invert", &TKitBitmapEffectObject::Invert, &TKitBitmapEffectObject::SetInvert, false)
        .Boolean("Buffered", &TKitBitmapEffectObject::Buffered, &TKitBitmapEffectObject::SetBuffered, false)
        .Boolean("GrayScale", &TKitBitmapEffectObject::GrayScale, &TKitBitmapEffectObject::SetGrayScale, false)
        .Boolean("FlipVertical", &TKitBitmapEffectObject::FlipVertical, &TKitBitmapEffectObject::SetFlipVertical, false)
        .Boolean("FlipHorizontal", &TKitBitmapEffectObject::FlipHorizontal, &TKitBitmapEffectObject::SetFlipHorizontal, false)
        .Integer("Brightness", &TKitBitmapEffectObject::Brightness, &TKitBitmapEffectObject::SetBrightness, 0);
    TClassRegistration<TKitColorObject, TKitObject>("TKitColorObject")
        .Integer("Color", &TKitColorObject::Color, &TKitColorObject::SetColor, clBtnFace);
    // CtlXP defaults to true, and Transparent defaults to false.
    TClassRegistration<TKitCtlSettings, TKitObject>("TKitCtlSettings")
        .Boolean("Transparent", &TKitCtlSettings::Transparent, &TKitCtlSettings::SetTransparent, false)
        .Boolean("CtlXP", &TKitCtlSettings::CtlXP, &TKitCtlSettings::SetCtlXP, true);
}

void RegisterListClasses()
{
    // A wave's data is a Defined property that TKitWave reads and writes itself.
    TClassRegistration<TKitWave, TKitObject>("TKitWave").Defined("Data", &TKitWave::ReadDataProperty, &TKitWave::WriteDataProperty);

    // Ident is streamed as a 64-bit integer but kept as 16 bits: 65537 becomes 1 and -1 becomes
    // 65535.
    TClassRegistration<TKitListItem, TKitCustomComponent>("TKitListItem")
        .String("Description", &TKitListItem::Description, &TKitListItem::SetDescription)
        .Integer("Ident", &TKitListItem::Ident, [](TKitListItem& item, int64_t ident) { item.SetIdent(static_cast<uint16_t>(ident)); })
        // The item record, always written.
        .Defined("Internal", &TKitListItem::ReadInternal,
                 [](const TKitListItem& item) -> std::optional<std::string> { return item.WriteInternal(); });
    // Bitmap is registered through StoredBitmap rather than Bitmap, so writing a form never starts
    // a load by the storage mode.
    TClassRegistration<TKitBitmapListItem, TKitListItem>("TKitBitmapListItem")
        .Component()
        .Object("Bitmap", [](TKitBitmapListItem& item) -> TBitmap& { return item.StoredBitmap(); })
        .Enum("PixelFormat", &TKitBitmapListItem::PixelFormat, &TKitBitmapListItem::SetPixelFormat, TKitSavePixelFormat::spfDefault);
    // The setters narrow Width, Height and AllocBy from the streamed 64-bit value to int.
    TClassRegistration<TKitImageListItem, TKitListItem>("TKitImageListItem")
        .Component()
        .Integer("Width", &TKitImageListItem::Width, [](TKitImageListItem& item, int64_t value) { item.SetWidth(static_cast<int>(value)); }, 16)
        .Integer("Height", &TKitImageListItem::Height, [](TKitImageListItem& item, int64_t value) { item.SetHeight(static_cast<int>(value)); }, 16)
        .Integer("AllocBy", &TKitImageListItem::AllocBy, [](TKitImageListItem& item, int64_t value) { item.SetAllocBy(static_cast<int>(value)); }, 4)
        .Boolean("Masked", &TKitImageListItem::Masked, &TKitImageListItem::SetMasked, false)
        // Older form descriptions store the item record under this name; it is read, never written.
        .Defined("Bitmap", &TKitListItem::ReadInternal,
                 [](const TKitListItem&) -> std::optional<std::string> { return std::nullopt; });
    // The wave is nested as an object and the strings as a string list, both reached through the
    // item's accessors.
    TClassRegistration<TKitWaveListItem, TKitListItem>("TKitWaveListItem")
        .Component()
        .Object("Wave", [](TKitWaveListItem& item) -> TKitWave& { return item.Wave(); });
    TClassRegistration<TKitStringListItem, TKitListItem>("TKitStringListItem")
        .Component()
        .Strings("Items", [](TKitStringListItem& item) -> TStringList& { return item.Items(); });

    // StorageMode is clamped before it is set, so a stored 9 becomes 4 and -1 becomes 0;
    // LoadByStorageMode therefore only sees 0 to 4 from a stream. PathPrefix defaults to
    // ppProgram.
    TClassRegistration<TKitCustomContainer, TKitBaseController>("TKitCustomContainer")
        .Boolean("DefaultCompressed", &TKitCustomContainer::DefaultCompressed, &TKitCustomContainer::SetDefaultCompressed, false)
        .Enum("PathPrefix", &TKitCustomContainer::PathPrefix, &TKitCustomContainer::SetPathPrefix, TKitPathPrefix::ppProgram)
        .Integer("StorageMode", &TKitCustomContainer::StorageMode,
                 [](TKitCustomContainer& list, int64_t mode) { list.SetStorageMode(static_cast<uint8_t>(std::clamp<int64_t>(mode, 0, 4))); })
        .String("FileName", &TKitCustomContainer::FileName, &TKitCustomContainer::SetFileName);
    // TKitCustomImageList adds no properties of its own.
    TClassRegistration<TKitCustomImageList, TKitCustomContainer>("TKitCustomImageList");
    // The bitmap and image lists each register DefaultPixelFormat through their own accessors.
    TClassRegistration<TKitBitmapList, TKitCustomImageList>("TKitBitmapList")
        .Component()
        .Enum("DefaultPixelFormat", &TKitBitmapList::DefaultPixelFormat, &TKitBitmapList::SetDefaultPixelFormat,
              TKitSavePixelFormat::spfDefault);
    TClassRegistration<TKitImageList, TKitCustomImageList>("TKitImageList")
        .Component()
        .Enum("DefaultPixelFormat", &TKitImageList::DefaultPixelFormat, &TKitImageList::SetDefaultPixelFormat,
              TKitSavePixelFormat::spfDefault);
    TClassRegistration<TKitWaveList, TKitCustomContainer>("TKitWaveList").Component();
    TClassRegistration<TKitStringList, TKitCustomContainer>("TKitStringList").Component();
    // The four lists have only accessors and no setters, so they stay the ones the container's
    // constructor made.
    TClassRegistration<TKitContainer, TKitBaseController>("TKitContainer")
        .Component()
        .Object("BitmapList", [](TKitContainer& container) -> TKitBitmapList& { return container.BitmapList(); })
        .Object("ImageList", [](TKitContainer& container) -> TKitImageList& { return container.ImageList(); })
        .Object("StringList", [](TKitContainer& container) -> TKitStringList& { return container.StringList(); })
        .Object("WaveList", [](TKitContainer& container) -> TKitWaveList& { return container.WaveList(); });
}

void RegisterKitComponents()
{
    // The component bases come first because RegisterListClasses, called next, registers list
    // items and containers on top of them.
    TClassRegistration<TKitCustomComponent, TComponent>("TKitCustomComponent");
    TClassRegistration<TKitBaseController, TKitCustomComponent>("TKitBaseController")
        .EventSetter<TNotifyEvent>("OnChange", [](TKitBaseController& controller, const TNotifyEvent& handler) {
            controller.OnChange = handler;
        });
    RegisterListClasses();
    // EncKey is narrowed to 16 bits by its setter, in the same way as Ident.
    TClassRegistration<TKitIniCtrl, TKitCustomComponent>("TKitIniCtrl")
        .Component()
        .Boolean("Common", &TKitIniCtrl::Common, &TKitIniCtrl::SetCommon, true)
        .Boolean("NetUser", &TKitIniCtrl::NetUser, &TKitIniCtrl::SetNetUser, false)
        .String("IniFile", &TKitIniCtrl::IniFile, &TKitIniCtrl::SetIniFile)
        .String("User", &TKitIniCtrl::User, &TKitIniCtrl::SetUser)
        .Enum("IniPrefix", &TKitIniCtrl::IniPrefix, &TKitIniCtrl::SetIniPrefix, TKitPathPrefix::ppWindows)
        .Enum("RegRoot", &TKitIniCtrl::RegRoot, &TKitIniCtrl::SetRegRoot, TKitRegRootKey::rpCurrentUser)
        .String("RegPath", &TKitIniCtrl::RegPath, &TKitIniCtrl::SetRegPath)
        .Boolean("AlphaCounter", &TKitIniCtrl::AlphaCounter, &TKitIniCtrl::SetAlphaCounter, false)
        .Integer("MaxEntries", &TKitIniCtrl::MaxEntries, &TKitIniCtrl::SetMaxEntries, 16)
        .Enum("Target", &TKitIniCtrl::Target, &TKitIniCtrl::SetTarget, TKitIniTarget::itAuto)
        .Integer("EncKey", &TKitIniCtrl::EncKey, [](TKitIniCtrl& ini, int64_t key) { ini.SetEncKey(static_cast<uint16_t>(key)); },
                 40716)
        .Boolean("Encoded", &TKitIniCtrl::Encoded, &TKitIniCtrl::SetEncoded, false)
        .Enum("CryptMode", &TKitIniCtrl::CryptMode, &TKitIniCtrl::SetCryptMode, TKitIniCryptMode::icmKey)
        .Event("OnEncodeString", &TKitIniCtrl::OnEncodeString)
        .Event("OnDecodeString", &TKitIniCtrl::OnDecodeString);
    TClassRegistration<TKitTimerPool, TKitCustomComponent>("TKitTimerPool")
        .Component()
        .Integer("MinInterval", &TKitTimerPool::MinInterval, &TKitTimerPool::SetMinInterval, 1000)
        .Event("OnTimer", &TKitTimerPool::OnTimer);
    using K = TKitContainerComponent;
    // As for TKitAlphaObject, a named list is stored as a reference and a global container list by
    // its tag.
    TClassRegistration<K, TKitCustomComponent>("TKitContainerComponent")
        .Reference("ImageList", &K::ImageList, &K::SetImageList)
        // A list of the kit's global container has no name: it is stored by its tag.
        .Defined("Internal", [](K& component, const std::string& tag) { component.SetImageList(KitReadListReference(tag)); },
                 [](const K& component) { return KitWriteListReference(component.ImageList()); })
        .Integer("ImageIndex", &K::ImageIndex, [](K& component, int64_t value) { component.SetImageIndex(static_cast<int>(value)); })
        .Integer("ListIndex", &K::ListIndex, [](K& component, int64_t value) { component.SetListIndex(static_cast<int>(value)); });
    // Enabled defaults to true.
    TClassRegistration<TKitWndProcComponent, TKitCustomComponent>("TKitWndProcComponent")
        .Boolean("Enabled", &TKitWndProcComponent::Enabled, &TKitWndProcComponent::SetEnabled, true);
}

}  // namespace

// Within the kit's own steps, every kit base class is registered before the classes derived from
// it.
void RegisterKitClasses()
{
    RegisterWindowClasses();
    // Enumeration names are registered before any class whose Enum or Set properties use them.
    RegisterKitEnumerations();
    RegisterKitButtonStyles();
    RegisterCaptionSettings();
    RegisterSurfaceSettings();
    RegisterKitComponents();
}

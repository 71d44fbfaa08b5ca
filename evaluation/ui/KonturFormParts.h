/*
 * Binds names to fixed numbers at compile time, so that code including this header refers to a
 * text by name instead of repeating its number. Being inline constexpr, the constants can be
 * included in many source files without clashing at link time. The values are plain int, so the
 * compiler does not notice when one is passed where another kind of number is expected.
 */
#pragma once

// Text numbers and small helpers the contour window's units share (not for other windows).

namespace kontur {

inline constexpr int CaptionText = 87;
inline constexpr int DeleteText = 37;
inline constexpr int ValueText = 54;
inline constexpr int ValuesText = 64;
inline constexpr int FileText = 65;
inline constexpr int ConfigurationText = 126;
inline constexpr int SensorsText = 136;
inline constexpr int PathText = 139;
inline constexpr int InvalidPathText = 155;
inline constexpr int NameText = 177;
inline constexpr int ExportText = 180;
// The numbers run on from here with gaps: 262, 265, 267, 271 and 293 have no name. A new
// constant's number therefore cannot be worked out from its neighbour.
inline constexpr int CreateGridText = 258;
inline constexpr int ContourText = 259;
inline constexpr int SaveImageText = 260;
inline constexpr int RedrawGridText = 261;
inline constexpr int SaveConfigText = 263;
inline constexpr int LoadConfigText = 264;
inline constexpr int GridText = 266;
inline constexpr int RestrictTypeText = 268;
inline constexpr int CoordinatesText = 269;
inline constexpr int GaussKruegerText = 270;
inline constexpr int DistanceToSurfaceText = 272;
inline constexpr int GridResolutionText = 273;
inline constexpr int ImageResolutionText = 274;
inline constexpr int RangeText = 275;
inline constexpr int MapRangeText = 276;
inline constexpr int MethodText = 277;
inline constexpr int ExponentText = 278;
inline constexpr int ContourValuesText = 279;
inline constexpr int StartText = 280;
inline constexpr int EndText = 281;
inline constexpr int StepText = 282;
inline constexpr int LabelLinesText = 283;
inline constexpr int FormatText = 284;
inline constexpr int ColouredText = 285;
inline constexpr int PrintText = 286;
inline constexpr int ExportValuesText = 287;
inline constexpr int ExportContoursText = 288;
inline constexpr int ContourFormatText = 289;
inline constexpr int FileNameMissingText = 290;
inline constexpr int SameValuesText = 291;
inline constexpr int CalcContourText = 292;
inline constexpr int ReadValuesText = 294;
inline constexpr int InverseDistanceText = 298;
inline constexpr int FirstSensorTypeText = 318;
// From here on the list is not sorted by value: 589 stands before 492, and 9797 to 9799 stand
// before 9792. Search for a number rather than judging by position whether it is already taken.
inline constexpr int NotSavedText = 589;
inline constexpr int SaveNowText = 492;
inline constexpr int NoSamplePointText = 9790;
inline constexpr int StepNotPositiveText = 9791;
inline constexpr int StepTooSmallText = 9797;
inline constexpr int TooManyLevelsText = 9798;
inline constexpr int LevelListFullText = 9799;
inline constexpr int ConfigNotFoundText = 9792;
inline constexpr int NoFreeConfigIndexText = 9793;
inline constexpr int WriteErrorText = 9794;
inline constexpr int OutsideRangeText = 9856;
inline constexpr int ContourConfigKind = 1;

} // namespace kontur

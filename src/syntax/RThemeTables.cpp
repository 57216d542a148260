// The built-in theme data. Slot values are 0x00BBGGRR, -1 inherits from the
// parent slot (or means none for a slot without parent); opacity slots hold
// 0 to 255 and slot 288 a number. Slots 14 and 15 take the application
// palette's selection colours when a theme is built.
#include "syntax/RThemeTables.h"

#include <cstring>

namespace RThemeTables {

// {parent, dark family, light family}, by slot.
constexpr SlotRow Slots[SlotCount] = {
    { -1, 0x373B3C, 0xEAEAEA}, // 0 Application bg
    { -1, 0xD5D5D5, 0x000000}, // 1 Application fg
    { -1, 0xD5D5D5, 0x000000}, // 2 Application / Menu Bar fg
    {  0,       -1,       -1}, // 3 Application / Menu Bar bg
    {  1,       -1,       -1}, // 4 Tool Bar fg
    {  0,       -1,       -1}, // 5 Tool Bar bg
    {  1,       -1,       -1}, // 6 Application / Dock Header fg
    {  0,       -1,       -1}, // 7 Application / Dock Header bg
    {  1,       -1,       -1}, // 8 Status Bar fg
    {  0,       -1,       -1}, // 9 Status Bar bg
    { -1, 0x000000, 0x000000}, // 10 Status Bar / Status Warning fg
    { -1, 0x00ABFF, 0x00ABFF}, // 11 Status Bar / Status Warning bg
    { -1, 0xD5D5D5, 0x000000}, // 12 Editor fg
    { -1, 0x202223, 0xFFFFFF}, // 13 Editor bg
    { -1,       -1,       -1}, // 14 Editor / Selected fg
    { -1,       -1,       -1}, // 15 Editor / Selected bg
    { 13, 0xFF6C0E, 0x00FFFF}, // 16 Editor / Highlight Line bg
    { 12, 0x9A9A9A, 0x808080}, // 17 Hex Editor / Addresses fg
    { 13, 0x2A2C2D, 0xF7F7F7}, // 18 Hex Editor / Addresses bg
    { 18, 0x3C3F40, 0xE6E6E6}, // 19 Editor / Address Separator Line fg
    { 12, 0x9A9A9A, 0x7A7A7A}, // 20 Editor / Ruler/File Bar fg
    { 13, 0x2A2C2D, 0xF7F7F7}, // 21 Editor / Ruler/File Bar bg
    { 13, 0x3C3F40, 0xE6E6E6}, // 22 Editor / Ruler Line fg
    { -1, 0x3399FF, 0x0060E0}, // 23 Editor / Ruler Marker fg
    { -1, 0xFFFFFF, 0x000000}, // 24 Editor / Input Method Editor fg
    { -1, 0x5A3C28, 0xFFE8D0}, // 25 Editor / Input Method Editor bg
    { -1, 0xFFFFFF, 0x000000}, // 26 Editor / Caret fg
    { -1, 0xFFBE7D, 0xFF8000}, // 27 Editor / Highlighting (Hex) fg
    { -1,       -1,       -1}, // 28 Editor / Highlighting (Hex) bg
    { -1, 0x5A5A5A, 0xC0C0C0}, // 29 Editor / Show Whitespace fg
    { -1,       -1,       -1}, // 30 Editor / Show Whitespace bg
    { -1, 0x46A0FA, 0x016BFA}, // 31 Hex Editor / Modified fg
    { -1,       -1,       -1}, // 32 Hex Editor / Modified bg
    { 13, 0x3C3F40, 0xE6E6E6}, // 33 Hex Editor / Area Separator fg
    { 13, 0x26292A, 0xFBF6F2}, // 34 Hex Editor / Alternating Hex Lines bg
    { 13,       -1,       -1}, // 35 Hex Editor / Empty Area bg
    { -1, 0x4A4D4E, 0xD0D0D0}, // 36 Hex Editor / Division Lines fg
    { -1, 0x4040A0, 0x8080FF}, // 37 Hex Editor / Sector Lines fg
    { 13, 0x5A4630, 0xFFE4C8}, // 38 Hex Editor / Highlight Byte bg
    { -1, 0x808080, 0x808080}, // 39 Hex Editor / Highlight Variable Brackets bg
    { -1,       -1,       -1}, // 40 Find / Find Results fg
    { -1, 0x43257F, 0xFFD0D0}, // 41 Find / Find Results bg
    { -1,       -1,       -1}, // 42 Find / Find Selection Lock fg
    { -1, 0x3A3A1E, 0xE0F0F0}, // 43 Find / Find Selection Lock bg
    { -1,       -1,       -1}, // 44 Compare / Difference fg
    { -1, 0x353566, 0xE0E0FF}, // 45 Compare / Difference bg
    { -1,       -1,       -1}, // 46 Compare / Only In fg
    { -1, 0x295454, 0xC0FFFF}, // 47 Compare / Only In bg
    { -1, 0xD5D5D5, 0x000000}, // 48 Startup Page fg
    { -1, 0x2B2E2F, 0xFFFFFF}, // 49 Startup Page bg
    { 49,       -1,       -1}, // 50 Startup Page / Fade bg
    { 55,       -1,       -1}, // 51 Dock Window Tabs / Selected Tab fg
    { -1, 0x202223, 0xFFFFFF}, // 52 Dock Window Tabs / Selected Tab bg
    { 55,       -1,       -1}, // 53 Dock Window Tabs / Highlighted Tab fg
    { -1, 0x45494A, 0xF5F5F5}, // 54 Dock Window Tabs / Highlighted Tab bg
    { -1, 0xABABAB, 0x404040}, // 55 Dock Window Tabs fg
    { -1, 0x2E3132, 0xDCDCDC}, // 56 Dock Window Tabs bg
    {  0, 0x2A2C2D, 0xC8C8C8}, // 57 Dock Window Tabs / Division Line fg
    { 62, 0xFFFFFF, 0x000000}, // 58 File Tabs / Selected Tab fg
    { -1, 0x202223, 0xFFFFFF}, // 59 File Tabs / Selected Tab bg
    { 62,       -1,       -1}, // 60 File Tabs / Highlighted Tab fg
    { -1, 0x45494A, 0xF5F5F5}, // 61 File Tabs / Highlighted Tab bg
    { -1, 0xABABAB, 0x404040}, // 62 File Tabs fg
    {  0,       -1,       -1}, // 63 File Tabs bg
    { 63, 0x2A2C2D, 0xC8C8C8}, // 64 File Tabs / Division Line fg
    {  1,       -1,       -1}, // 65 Hex Editor / Template Results Header fg
    {  0, 0x2E3132, 0xF0F0F0}, // 66 Hex Editor / Template Results Header bg
    {  0, 0x45494A, 0xD0D0D0}, // 67 Hex Editor / Template Results Line fg
    {  1,       -1,       -1}, // 68 App Bars fg
    {  0,       -1,       -1}, // 69 App Bars bg
    { -1, 0xABABAB, 0x606060}, // 70 App Bars / App Bar Arrows fg
    { 69, 0x4A4D4E, 0xC8C8C8}, // 71 App Bars / App Bar Line fg
    { -1, 0x8C8C8C, 0x808080}, // 72 App Bars / App Bar Info Text fg
    {  1,       -1,       -1}, // 73 Dock Windows fg
    {  0, 0x2B2E2F, 0xF7F7F7}, // 74 Dock Windows bg
    { 73,       -1,       -1}, // 75 Dock Windows / Workspace fg
    { 74,       -1,       -1}, // 76 Dock Windows / Workspace bg
    { 73,       -1,       -1}, // 77 Dock Windows / Explorer fg
    { 74,       -1,       -1}, // 78 Dock Windows / Explorer bg
    { 73,       -1,       -1}, // 79 Dock Windows / Functions fg
    { 74,       -1,       -1}, // 80 Dock Windows / Functions bg
    { 73,       -1,       -1}, // 81 Dock Windows / Output fg
    { 74, 0x202223, 0xFFFFFF}, // 82 Dock Windows / Output bg
    { 73,       -1,       -1}, // 83 Tables fg
    { 74,       -1,       -1}, // 84 Tables bg
    { 84, 0x303334, 0xF4F4F4}, // 85 Tables / Alternating Rows bg
    { -1, 0xFFFFFF, 0xFFFFFF}, // 86 Tables / Selected Row fg
    { -1, 0x9A5A1E, 0xEA8C33}, // 87 Tables / Selected Row bg
    { 83,       -1,       -1}, // 88 Tables / Inactive Selected Row fg
    { -1, 0x4A4D4E, 0xDCDCDC}, // 89 Tables / Inactive Selected Row bg
    { -1, 0xFFFFFF, 0x000000}, // 90 Tables / Group Heading Row fg
    { -1, 0x45494A, 0xE4E4E4}, // 91 Tables / Group Heading Row bg
    { 91,       -1,       -1}, // 92 Tables / Group Heading Outline fg
    { -1, 0xFFFFFF, 0xFFFFFF}, // 93 Application / Menu Bar Selected fg
    { -1, 0x9A5A1E, 0xEA8C33}, // 94 Application / Menu Bar Selected bg
    { -1, 0xFFFFFF, 0x000000}, // 95 Application / Menu Bar Highlighted fg
    { -1, 0x505455, 0xD8D8D8}, // 96 Application / Menu Bar Highlighted bg
    { -1, 0xD5D5D5, 0x000000}, // 97 Graphs fg
    { -1, 0x202223, 0xFFFFFF}, // 98 Graphs bg
    { -1, 0x5050FF, 0x3030E0}, // 99 Graphs / Find Item fg
    { -1, 0x00D0FF, 0x00A0E0}, // 100 Graphs / Find Selected fg
    { -1, 0x50C050, 0x00A000}, // 101 Graphs / Process Read fg
    { -1, 0x5050E0, 0x0000C0}, // 102 Graphs / Process Read/Write fg
    { -1, 0x606060, 0xC0C0C0}, // 103 Graphs / Process Selected bg
    { -1, 0xFFFFFF, 0x000000}, // 104 Graphs / Process Selected fg
    { -1, 0x00A0FF, 0x0060FF}, // 105 Graphs / Find Marker fg
    {  1,       -1,       -1}, // 106 Graphs / Labels fg
    { -1, 0x606060, 0xA0A0A0}, // 107 Graphs / Empty Graph fg
    { -1, 0x2B2E2F, 0xF4F4F4}, // 108 Graphs / Empty Graph bg
    { -1, 0xE09A4A, 0xC07030}, // 109 Graphs / Histogram Item fg
    {109, 0xB07A3A, 0xD89860}, // 110 Graphs / Histogram Alt Item fg
    { -1, 0x30C0FF, 0x0080FF}, // 111 Graphs / Histogram Selected fg
    { -1, 0x6060D0, 0x4040E0}, // 112 Graphs / Compare Difference fg
    { -1, 0xB0B040, 0xA0A000}, // 113 Graphs / Compare Only In fg
    { -1, 0xFFFFFF, 0x000000}, // 114 Graphs / Compare Selected fg
    { 48, 0x9A9A9A, 0x707070}, // 115 Startup Page / Paths fg
    { -1,       -1,       -1}, // 116 Editor / Bookmarks fg
    { -1, 0x7F7F00, 0xFFFFC4}, // 117 Editor / Bookmarks bg
    { 49, 0x3A3E40, 0xF0F0F0}, // 118 Startup Page / Highlighted Row bg
    { 84, 0x3C4042, 0xFAF0E6}, // 119 Tables / Highlighted Row bg
    { 83, 0x9A9A9A, 0x707070}, // 120 Tables / Paths fg
    { -1, 0xFFFFFF, 0x000000}, // 121 Tables / Edit fg
    { -1, 0x202223, 0xFFFFFF}, // 122 Tables / Edit bg
    { 81, 0x40C0FF, 0x0060C0}, // 123 Dock Windows / Output Warning fg
    { 82,       -1,       -1}, // 124 Dock Windows / Output Warning bg
    { 81, 0x6060FF, 0x0000C0}, // 125 Dock Windows / Output Error fg
    { 82,       -1,       -1}, // 126 Dock Windows / Output Error bg
    { -1, 0xA0A0A0, 0x808080}, // 127 Editor / Inactive Caret fg
    { -1, 0xFFFFFF, 0xFFFFFF}, // 128 Editor / Breakpoint fg
    { -1, 0x2020A0, 0x3030D0}, // 129 Editor / Breakpoint bg
    { -1, 0x000000, 0x000000}, // 130 Editor / Debug Active Line fg
    { -1, 0x40D0F0, 0x60FFFF}, // 131 Editor / Debug Active Line bg
    { -1, 0xFFFFFF, 0x000000}, // 132 Editor / Address Hover Marker fg
    { -1, 0x808080, 0xA0A0A0}, // 133 Editor / Address End Marker fg
    {  9, 0x2A2C2D, 0xC8C8C8}, // 134 Status Bar / Status Bar Line fg
    {  8, 0x000000, 0x000000}, // 135 Status Bar / Status Bar Highlighted fg
    {  9, 0xC0C0C0, 0xC0C0C0}, // 136 Status Bar / Status Bar Highlighted bg
    {  1,       -1,       -1}, // 137 Tables / Header fg
    {  0, 0x3C4041, 0xF2F2F2}, // 138 Tables / Header bg
    {  0, 0x2A2C2D, 0xD0D0D0}, // 139 Tables / Header Outline fg
    {138, 0x45494A, 0xFAFAFA}, // 140 Tables / Header Highlight bg
    { 74, 0x3A3D3E, 0xE4E4E4}, // 141 Tables / Grid Lines fg
    { -1, 0xFFFFFF, 0x000000}, // 142 Tables / Selected Cell fg
    {  6,       -1,       -1}, // 143 Application / Dock Header Highlighted fg
    {  7, 0x45494A, 0xF5F5F5}, // 144 Application / Dock Header Highlighted bg
    { 13, 0x3C3F40, 0xE0E0E0}, // 145 Editor / Wrap Line fg
    {  0, 0x6A6E70, 0xC8C8C8}, // 146 Tool Bar / Button Highlighted fg
    {  0, 0x6A6E70, 0xC8C8C8}, // 147 Tool Bar / Button Highlighted bg
    {  0, 0x8A8E90, 0xB0B0B0}, // 148 Tool Bar / Button Selected fg
    {  0, 0x8A8E90, 0xB0B0B0}, // 149 Tool Bar / Button Selected bg
    {  0, 0x9A5A1E, 0xEA8C33}, // 150 Tool Bar / Button Down fg
    {  0, 0x9A5A1E, 0xEA8C33}, // 151 Tool Bar / Button Down bg
    {153,       -1,       -1}, // 152 Scroll Bars / Splitter Button fg
    {172,       -1,       -1}, // 153 Scroll Bars / Splitter Button bg
    { -1, 0x606060, 0xA0A0A0}, // 154 App Bars / App Bar Resizer fg
    { 77,       -1,       -1}, // 155 Dock Windows / Explorer Fields fg
    { 78,       -1,       -1}, // 156 Dock Windows / Explorer Fields bg
    { -1,       96,       96}, // 157 Tool Bar / Button Highlighted bg opacity
    { -1,       96,       96}, // 158 Tool Bar / Button Selected bg opacity
    { -1,       96,       96}, // 159 Tool Bar / Button Down bg opacity
    { -1,      153,      204}, // 160 Editor / Selected fg opacity
    { -1,      204,      204}, // 161 Editor / Selected bg opacity
    { 13, 0x4A4D4E, 0x000000}, // 162 Editor / Scroll Indicator Line bg
    { -1,      255,       77}, // 163 Editor / Scroll Indicator Line bg opacity
    {  1, 0x7A7A7A, 0xA0A0A0}, // 164 Tool Bar / Disabled Text fg
    {  1,       -1,       -1}, // 165 Tool Bar / Text fg
    { -1, 0xB0B0B0, 0x404040}, // 166 Mini Map fg
    { 13,       -1,       -1}, // 167 Mini Map bg
    { 13, 0x3C3F40, 0xE0E0E0}, // 168 Mini Map / Separator Line fg
    { 13, 0x808080, 0x808080}, // 169 Mini Map / Text Selection Box bg
    { 13, 0x808080, 0x808080}, // 170 Mini Map / Hex Selection Box bg
    { -1, 0x2A2C2D, 0xF0F0F0}, // 171 colour read by the file editor page
    { 13, 0x2A2C2D, 0xF4F4F4}, // 172 Scroll Bars bg
    {  1, 0x9A9A9A, 0x606060}, // 173 Scroll Bars / Button fg
    {173,       -1,       -1}, // 174 Scroll Bars / Button Highlighted fg
    {173,       -1,       -1}, // 175 Scroll Bars / Button Pressed fg
    {172,       -1,       -1}, // 176 Scroll Bars / Button bg
    {176, 0x45494A, 0xE0E0E0}, // 177 Scroll Bars / Button Highlighted bg
    {176, 0x55595A, 0xD0D0D0}, // 178 Scroll Bars / Button Pressed bg
    {172, 0x505455, 0xC8C8C8}, // 179 Scroll Bars / Slider bg
    {179, 0x606466, 0xB4B4B4}, // 180 Scroll Bars / Slider Highlighted bg
    {179, 0x707476, 0xA0A0A0}, // 181 Scroll Bars / Slider Pressed bg
    {173, 0x606060, 0xB0B0B0}, // 182 Scroll Bars / Disabled fg
    {172,       -1,       -1}, // 183 Scroll Bars / Disabled bg
    {185,       -1,       -1}, // 184 Scroll Bars / Splitter Button Highlighted fg
    {177,       -1,       -1}, // 185 Scroll Bars / Splitter Button Highlighted bg
    {172, 0x3C3F40, 0xD8D8D8}, // 186 Scroll Bars / Splitter Button Line bg
    {  1,       -1,       -1}, // 187 menu text
    {  0,       -1,       -1}, // 188 menu background
    { -1, 0x7A7A7A, 0xA0A0A0}, // 189 menu item disabled
    {187, 0xFFFFFF, 0xFFFFFF}, // 190 menu item highlighted text
    { -1, 0x9A5A1E, 0xEA8C33}, // 191 menu item highlighted background
    { -1, 0x505455, 0xD0D0D0}, // 192 menu separator
    {188, 0x2A2C2D, 0xC0C0C0}, // 193 menu outline
    {188, 0xD5D5D5, 0x000000}, // 194 menu check mark
    {  1,       -1,       -1}, // 195 Dialogs fg
    {  0,       -1,       -1}, // 196 Dialogs bg
    { -1, 0x7A7A7A, 0xA0A0A0}, // 197 Dialogs / Disabled Text fg
    {195,       -1,       -1}, // 198 Dialogs / Entry Field fg
    { -1, 0x2B2E2F, 0xFFFFFF}, // 199 Dialogs / Entry Field bg
    { -1, 0x505455, 0xB8B8B8}, // 200 Dialogs / Entry Field Outline fg
    { -1, 0xD89243, 0xD07A2A}, // 201 Dialogs entry field focus
    { -1, 0x45494A, 0xF0F0F0}, // 202 Dialogs entry field highlight
    { -1, 0xD5D5D5, 0x000000}, // 203 Dialogs / Tool Tip fg
    { -1, 0x2B2E2F, 0xE1FFFF}, // 204 Dialogs / Tool Tip bg
    {204, 0x505455, 0x808080}, // 205 Dialogs tool tip outline
    { -1, 0xD5D5D5, 0x000000}, // 206 Dialogs / Button fg
    { -1, 0x505455, 0xF4F4F4}, // 207 Dialogs / Button bg
    { -1, 0x2A2C2D, 0xB0B0B0}, // 208 Dialogs button outline
    { -1, 0xD89243, 0xD07A2A}, // 209 Dialogs button focus
    {208,       -1,       -1}, // 210 Dialogs button highlight
    {207, 0x606466, 0xFFFFFF}, // 211 Dialogs button highlight background
    { -1, 0xFFFFFF, 0xFFFFFF}, // 212 Dialogs / Highlight fg
    { -1, 0x9A5A1E, 0xEA8C33}, // 213 Dialogs / Highlight bg
    { -1, 0xFFB050, 0xCC6600}, // 214 Dialogs / Link fg
    {196,       -1,       -1}, // 215 message box text
    {196,       -1,       -1}, // 216 message box background
    { -1,       -1,       -1}, // 217 unused (no item)
    { -1, 0x6C6C6C, 0xB2ACA8}, // 218 Dialogs / Lines fg
    { -1,      102,      102}, // 219 Dialogs / Disabled Text fg opacity
    { 83,       -1,       -1}, // 220 Tables / Indicator Closed fg
    { 83,       -1,       -1}, // 221 Tables / Indicator Open fg
    {199, 0x9A5A1E, 0xEA8C33}, // 222 Dialogs item selected
    {199, 0x45494A, 0xDCDCDC}, // 223 Dialogs item inactive selected
    {199, 0x3A3E40, 0xF0F0F0}, // 224 Dialogs item highlight
    { -1, 0xD5D5D5, 0x000000}, // 225 Dialogs / Item Header fg
    { -1, 0x45494A, 0xE8E8E8}, // 226 Dialogs / Item Header bg
    { -1,        0,        0}, // 227 Mini Map / Text Selection Box bg opacity
    { -1,        0,        0}, // 228 Mini Map / Hex Selection Box bg opacity
    { 13, 0x808080, 0x808080}, // 229 Mini Map / Text Selection Box Highlighted bg
    { 13, 0x808080, 0x808080}, // 230 Mini Map / Hex Selection Box Highlighted bg
    { -1,       26,       26}, // 231 Mini Map / Text Selection Box Highlighted bg opacity
    { -1,       39,       39}, // 232 Mini Map / Hex Selection Box Highlighted bg opacity
    { -1, 0xFF6C0E, 0x00FFFF}, // 233 Mini Map / Hex Highlight Line bg
    { -1,      128,      128}, // 234 Mini Map / Hex Highlight Line bg opacity
    { -1, 0xD5D5D5, 0x000000}, // 235 Editor / Middle-Click Scroller fg
    { -1, 0x373B3C, 0xFFFFFF}, // 236 Editor / Middle-Click Scroller bg
    {235,       -1,       -1}, // 237 middle-click scroller, third colour
    { -1,      196,      196}, // 238 Editor / Middle-Click Scroller bg opacity
    { -1,       96,       96}, // 239 Editor / Inactive Caret fg opacity
    { 13, 0xFF6C0E, 0xFF8000}, // 240 Hex Editor / Highlight Line bg
    { -1,       36,       36}, // 241 Hex Editor / Highlight Line bg opacity
    { -1, 0x00FFFF, 0x00C0FF}, // 242 Hex Editor / Highlight Variable bg
    { -1,       51,       51}, // 243 Hex Editor / Highlight Variable bg opacity
    { -1, 0xFF8000, 0xFF8000}, // 244 Hex Editor / Highlight Struct bg
    { -1,      102,      102}, // 245 Hex Editor / Highlight Struct bg opacity
    { -1, 0xFF8000, 0xFF8000}, // 246 Mini Map / Hex Highlight Struct bg
    { -1,       25,       25}, // 247 Mini Map / Hex Highlight Struct bg opacity
    { -1, 0xFFFFFF, 0x000000}, // 248 Template Styles / sHeading1 fg
    { -1, 0x462D99, 0x9A88EC}, // 249 Template Styles / sHeading1 bg
    { -1, 0xFFFFFF, 0x000000}, // 250 Template Styles / sHeading1Accent fg
    { -1, 0x3B2682, 0x7461B2}, // 251 Template Styles / sHeading1Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 252 Template Styles / sHeading2 fg
    { -1, 0x134386, 0x9ABEF1}, // 253 Template Styles / sHeading2 bg
    { -1, 0xFFFFFF, 0x000000}, // 254 Template Styles / sHeading2Accent fg
    { -1, 0x1B5FBE, 0x5793E7}, // 255 Template Styles / sHeading2Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 256 Template Styles / sHeading3 fg
    { -1, 0x1C561C, 0xA1CDA1}, // 257 Template Styles / sHeading3 bg
    { -1, 0xFFFFFF, 0x000000}, // 258 Template Styles / sHeading3Accent fg
    { -1, 0x287A28, 0x63AB63}, // 259 Template Styles / sHeading3Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 260 Template Styles / sHeading4 fg
    { -1, 0x7C431C, 0xE9BEA1}, // 261 Template Styles / sHeading4 bg
    { -1, 0xFFFFFF, 0x000000}, // 262 Template Styles / sHeading4Accent fg
    { -1, 0xB05F28, 0xDB9363}, // 263 Template Styles / sHeading4Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 264 Template Styles / sSection1 fg
    { -1, 0x732656, 0xE2A9CD}, // 265 Template Styles / sSection1 bg
    { -1, 0xFFFFFF, 0x000000}, // 266 Template Styles / sSection1Accent fg
    { -1, 0xA3367A, 0xCF6FAB}, // 267 Template Styles / sSection1Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 268 Template Styles / sSection2 fg
    { -1, 0x565613, 0xCDCD9A}, // 269 Template Styles / sSection2 bg
    { -1, 0xFFFFFF, 0x000000}, // 270 Template Styles / sSection2Accent fg
    { -1, 0x7A7A1B, 0xABAB57}, // 271 Template Styles / sSection2Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 272 Template Styles / sSection3 fg
    { -1, 0x135669, 0x9ACDDB}, // 273 Template Styles / sSection3 bg
    { -1, 0xFFFFFF, 0x000000}, // 274 Template Styles / sSection3Accent fg
    { -1, 0x1B7A95, 0x57ABC3}, // 275 Template Styles / sSection3Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 276 Template Styles / sSection4 fg
    { -1, 0x4C4C4C, 0xC5C5C5}, // 277 Template Styles / sSection4 bg
    { -1, 0xFFFFFF, 0x000000}, // 278 Template Styles / sSection4Accent fg
    { -1, 0x6C6C6C, 0x9F9F9F}, // 279 Template Styles / sSection4Accent bg
    { -1, 0xFFFFFF, 0x000000}, // 280 Template Styles / sMarker fg
    { -1, 0x1C1C86, 0xA1A1F1}, // 281 Template Styles / sMarker bg
    { -1, 0xFFFFFF, 0x000000}, // 282 Template Styles / sMarkerAccent fg
    { -1, 0x2828BE, 0x6363E7}, // 283 Template Styles / sMarkerAccent bg
    { -1, 0xFFFFFF, 0x000000}, // 284 Template Styles / sData fg
    { -1, 0x604C26, 0xD4C5A9}, // 285 Template Styles / sData bg
    { -1, 0xFFFFFF, 0x000000}, // 286 Template Styles / sDataAccent fg
    { -1, 0x886C36, 0xB79F6F}, // 287 Template Styles / sDataAccent bg
    { -1,       21,       21}, // 288 number, 21 in every built-in theme
    { 83,       -1,       -1}, // 289 Tables / Node Open Text fg
    { 12, 0x707070, 0xA0A0A0}, // 290 Editor / Word Wrap Indicator fg
    { -1,       28,       31}, // 291 Editor / Highlight Line bg opacity
    { -1, 0xFFFFFF, 0x000000}, // 292 Editor / Match Brace/Tag fg
    { -1, 0x5A5A1E, 0xB4FFB4}, // 293 Editor / Match Brace/Tag bg
    { -1,       -1,       -1}, // 294 Editor / Auto-Highlight Selection fg
    { -1, 0x5A4A30, 0xB0E8FF}, // 295 Editor / Auto-Highlight Selection bg
    { 12,       -1,       -1}, // 296 Editor / Line Numbers/Addresses fg
    { 13,       -1,       -1}, // 297 Editor / Line Numbers/Addresses bg
    { -1, 0xFFFFFF, 0x000000}, // 298 Editor / Address Highlight fg
    { -1, 0xFF6C0E, 0xFF8000}, // 299 Editor / Address Highlight bg
    { -1,       28,       31}, // 300 Editor / Address Highlight bg opacity
    {  0, 0x606466, 0xB0B0B0}, // 301 Tool Bar / Tool Bar Handle fg
    { 13, 0x606466, 0xC0C0C0}, // 302 Editor / Section Lines fg
    { -1,      255,      255}, // 303 Editor / Section Lines fg opacity
    { -1, 0x2B2E2F, 0xDCDCDC}, // 304 Title Bar bg
    { -1, 0xD5D5D5, 0x000000}, // 305 Title Bar fg
    { -1, 0xD5D5D5, 0x303030}, // 306 Title Bar / Icons fg
    { -1, 0x2B2E2F, 0xDCDCDC}, // 307 Title Bar / Icons bg
    {304, 0xFFFFFF, 0x000000}, // 308 Title Bar / Icon Hover bg
    {308, 0x2311E8, 0x2311E8}, // 309 Title Bar / Close Hover bg
    { -1,       64,       25}, // 310 Title Bar / Icon Hover bg opacity
    { -1,      255,      255}, // 311 Title Bar / Close Hover bg opacity
    { -1, 0xFF8000, 0xFF8000}, // 312 File Tabs / Tear Line fg
    { -1, 0xABABAB, 0x606060}, // 313 File Tabs / Close Icon fg
    { -1, 0x606060, 0xB0B0B0}, // 314 File Tabs / Close Icon Disabled fg
    {313, 0xFFFFFF, 0x000000}, // 315 File Tabs / Close Icon Hover fg
    { -1, 0x606466, 0xC0C0C0}, // 316 File Tabs / Close Icon Hover bg
    { -1,      153,      153}, // 317 File Tabs / Close Icon Hover bg opacity
    { -1, 0xFF9A3C, 0xD07A2A}, // 318 File Tabs / Accent Line fg
    { -1, 0x808080, 0x808080}, // 319 Title Bar / Disabled Text fg
    { -1,      128,      128}, // 320 Title Bar / Disabled Text fg opacity
    { -1, 0x313435, 0xE4E4E4}, // 321 Dialogs / Group Box bg
    { -1, 0x00D0FF, 0x0080FF}, // 322 Graphs / Histogram Highlight fg
    { -1,       -1,       -1}, // 323 Editor / Highlighting (Text) fg
    { -1, 0x361E66, 0xFFDAD3}, // 324 Editor / Highlighting (Text) bg
};

static constexpr std::array<int16_t, SlotCount> MakeNextSlots()
{
    std::array<int16_t, SlotCount> next{};
    for (int i = 0; i < SlotCount; ++i)
        next[size_t(i)] = Slots[i].parent < 0 ? int16_t(i) : Slots[i].parent;
    return next;
}
constexpr std::array<int16_t, SlotCount> NextSlot = MakeNextSlots();

namespace {

template<int N> constexpr ChangeSet Set(const SlotChange (&changes)[N])
{
    return ChangeSet{changes, N};
}

const SlotChange kStarrySky[] = {{41, 0x932F50}, {123, 0xFF66B3}};

const SlotChange kEveningSky[] = {
    {6, 0x000000},  {7, 0xEAD1B9},   {13, 0x2E3132},  {17, 0xABABAB},  {18, 0x373B3C},
    {19, 0x464646}, {20, 0xABABAB},  {21, 0x373B3C},  {22, 0x464646},  {23, 0x969696},
    {33, 0x575757}, {34, 0x373B3C},  {41, 0x932F50},  {60, 0x000000},  {61, 0xEAE1D9},
    {65, 0x111111}, {66, 0xD5D5D5},  {67, 0xE1E1E1},  {71, 0x656565},  {82, -1},
    {85, 0x3D4144}, {88, 0xFFFFFF},  {89, 0x575757},  {119, 0x664B36}, {123, 0xFF66B3},
    {134, 0xD7D7D7}, {137, 0x000000}, {138, 0xDEDEDE}, {140, 0xEAEAEA}, {142, -1},
    {144, -1}};

const SlotChange kMidnight[] = {{12, 0xC0C0C0}, {13, 0x000000}, {34, 0x232323}};

const SlotChange kBlueSky[] = {
    {0, 0xFFFFFF},  {6, 0x000000},  {7, 0xEAD1B9},   {18, 0xF4F4F4},  {19, 0xE1E1E1},
    {20, 0x969696}, {21, 0xF4F4F4}, {22, 0xE1E1E1},  {33, 0xEAEAEA},  {34, 0xFEF3ED},
    {61, 0xEAE1D9}, {66, 0xF4F4F4}, {67, 0xE1E1E1},  {71, 0xC4C4C4},  {74, 0xFFFFFF},
    {82, -1},       {89, 0xD9D9D9}, {134, 0xD7D7D7}, {142, -1},       {144, -1}};

const SlotChange kRainCloud[] = {{7, 0xDCDCDC},  {18, 0xFFFFFF}, {21, 0xFFFFFF},
                                 {34, 0xF0F0F0}, {59, 0xDCDCDC}, {89, -1}};

// Window background from the application palette.
const SlotChange kGraySky[] = {{0, -2}};

const SlotChange kClassic[] = {{17, 0x000000}, {99, 0xFF4040}, {100, 0x008080}};

// A dark application frame around light documents.
const SlotChange kDayAndNight[] = {
    {0, 0x373B3D},  {1, 0xD5D5D5},  {2, 0xABABAB},  {4, 0x6C6C6C},  {9, 0xFFFFFF},
    {51, 0x000000}, {53, 0x000000}, {54, 0xABABAB}, {55, 0xC0C0C0}, {58, 0x000000},
    {60, 0x000000}, {62, 0xC0C0C0}, {64, 0x575757}};

const char kDark[] = " (Dark)";
const char kLight[] = " (Light)";
const char kMixed[] = " (Mixed)";

} // namespace

// Native drawing: 0x20 always; 0x200 (dialogs) for all but the two dark
// current themes; 0x100 and 0x4 for the older themes; 0x1, 0x2, 0x8 and 0x10
// for "Classic". styleFlags 0x33: rounded tabs, headers and scroll bars,
// taller tabs.
const BuiltInTheme BuiltIns[BuiltInCount] = {
    {"Vurevi Vir", true, kDark, true, 0x20, 0x33, {}},
    {"Starry Sky", true, kDark, false, 0x20, 0x33, {Set(kStarrySky)}},
    {"Bright Sky", false, kLight, true, 0x220, 0x33, {}},
    {"Morning Sky", false, kLight, false, 0x220, 0x33, {}},
    {"Evening Sky", true, kDark, false, 0x324, 0, {Set(kEveningSky)}},
    {"Midnight", true, kDark, false, 0x324, 0, {Set(kEveningSky), Set(kMidnight)}},
    {"Blue Sky", false, kLight, false, 0x324, 0, {Set(kBlueSky)}},
    {"Rain Cloud", false, kLight, false, 0x324, 0, {Set(kBlueSky), Set(kRainCloud)}},
    {"Day & Night", false, kMixed, false, 0x324, 0, {Set(kBlueSky), Set(kDayAndNight)}},
    {"Classic", false, kLight, false, 0x33F, 0, {Set(kBlueSky), Set(kGraySky), Set(kClassic)}},
    {"Gray Sky", false, kLight, false, 0x324, 0, {Set(kBlueSky), Set(kGraySky)}},
};

const BuiltInTheme &UnknownNameTheme()
{
    return BuiltIns[6];
}

const BuiltInTheme *FindBuiltIn(const char *utf8Name)
{
    for (const BuiltInTheme &t : BuiltIns)
        if (std::strcmp(t.name, utf8Name) == 0)
            return &t;
    return nullptr;
}

// {name, bold, dark (new, classic), light (new, classic, "Classic"),
//  background (dark, light)}
const DefaultStyle DefaultStyles[DefaultStyleCount] = {
    {"comment", false, 0x4392D8, 0x4392D8, 0x969696, 0x808080, 0x808080, -1, -1},
    {"keyword", false, 0x6D46F0, 0xFF75BA, 0x933AFF, 0x008000, 0x008000, -1, -1},
    {"string", false, 0xECC990, 0xECC990, 0xC7C700, 0x0000FF, 0x0000FF, -1, -1},
    {"type", false, 0xFF9933, 0xFF9933, 0xBF5F00, 0xBF5F00, 0xFF0000, -1, -1},
    {"type.definition", true, 0xFF9933, 0xFF9933, 0xBF5F00, 0xBF5F00, 0xFF0000, -1, -1},
    {"operator", false, 0xFFCC99, 0xFFCC99, 0x3999BF, 0x3999BF, 0x3999BF, -1, -1},
    {"constant", false, 0xA6CF6C, 0xA6CF6C, 0x4E5ACC, 0x4E5ACC, 0x4E5ACC, -1, -1},
    {"number", false, 0x7BDA40, 0x7BDA40, 0x8000FF, 0x8000FF, 0x8000FF, -1, -1},
    {"function", false, 0x50D8D6, 0x50D8D6, 0x1190FF, 0x1190FF, 0x1190FF, -1, -1},
    {"function.definition", true, 0x50D8D6, 0x50D8D6, 0x1190FF, 0x1190FF, 0x1190FF, -1, -1},
    {"variable", false, -1, -1, -1, -1, -1, -1, -1},
    {"field", false, -1, -1, -1, -1, -1, -1, -1},
    {"attribute", false, 0x7CBE45, 0x7CBE45, 0x8DC74B, 0x8DC74B, 0x8DC74B, -1, -1},
    {"property", false, 0xB0CF85, 0xB0CF85, 0xFF99CC, 0xFF99CC, 0xFF99CC, -1, -1},
    {"calculator.result", false, 0xEAEAEA, 0xEAEAEA, 0x000000, 0x000000, 0x000000, 0x575757,
     0xE0E0E0},
    {"tag.comment", false, 0x808080, 0x808080, 0x808080, 0x808080, 0x808080, -1, -1},
    {"tag.base", false, 0xFF9933, 0xFF9933, 0xBF5F00, 0xBF5F00, 0xFF0000, -1, -1},
    {"tag.name", false, 0xFF9933, 0xFF9933, 0xBF5F00, 0xBF5F00, 0xFF0000, -1, -1},
    {"tag.attribute", false, 0x4392D8, 0x4392D8, 0xFF8000, 0xFF8000, 0xFF8000, -1, -1},
    {"tag.string", false, 0x2AD4D4, 0x2AD4D4, 0x0000FF, 0x0000FF, 0x0000FF, -1, -1},
    {"tag.data", false, 0xFFCC99, 0xFFCC99, 0x008000, 0x008000, 0x008000, -1, -1},
    {"tag.code", false, 0xFFCC99, 0xFFCC99, 0x008000, 0x008000, 0x008000, -1, -1},
    {"tag.php", false, 0xFFCC99, 0xFFCC99, 0x000080, 0x000080, 0x000080, -1, -1},
    {"tag.error", false, 0xE2D737, 0xE2D737, 0xC7C700, 0xC7C700, 0xC7C700, -1, -1},
    {"injection", false, -1, -1, -1, -1, -1, -1, -1},
};

const char *const OldKeys[OldKeyCount] = {
    "code-comment", "code-keyword", "code-data-type", "code-string", "calculator-result",
    "tag-comment",  "tag-base",     "tag-name",       "tag-attribute", "tag-string",
    "tag-data",     "tag-code",     "tag-php"};

} // namespace RThemeTables

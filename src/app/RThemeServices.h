#pragma once
// The current theme answers every theme question of the engines: style and
// slot colours of the base, the language's style table and style colours,
// the output colours, changed bytes, comparisons, bookmarks, the default
// highlight rules, the default find host and page services, the start-up
// palette, and the theme's record in the configuration. Every answer is read
// from the current theme when asked, so a theme switch shows at once.
void InstallThemeServices();
// Puts back the engines' fixed defaults (a light theme, no window).
void RemoveThemeServices();

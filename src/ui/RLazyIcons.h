#pragma once
// Icons read from PNG files are decoded when first drawn or measured. The
// window builds hundreds of actions, menus and buttons at start whose icons
// the first paint never shows.

// Makes every later QIcon::addFile of a ".png" file keep the file name and
// decode it on first use. Call once, before the first icon is made.
void InstallLazyIcons();

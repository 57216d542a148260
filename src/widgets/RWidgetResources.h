#pragma once
// The icons of the widgets library live in a resource file linked into a
// static library; the widgets that draw them make sure it is registered.
void InitWidgetResources();

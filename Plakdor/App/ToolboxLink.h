// The toolbox joins the label view: the view makes it through this factory when it is first
// set up.
#pragma once

// Registers the toolbox factory with the label view (before the first view is made).
void PlakdorInstallToolbox();

#pragma once
// The published properties of the grid tools and export components, so that form descriptions
// can place them and language files can reach their texts.

// Registers TExDataSetExport, TExDBGridExport (with their option objects), TGtSetDBGridDialog and
// TGtDBFindDialog. The components call it when they are made; calling it again does nothing.
void RegisterExportKitClasses();

// A list window's saved geometry: its size (within the screen), whether it
// is maximized and the widths of its list's columns, read back at creation
// and taken when it closes.
#pragma once

#include <QMainWindow>
#include <QTreeWidget>

#include <cstddef>
#include <iterator>

#include "tools/framework/qt/forms/QtToolWindow.h"

namespace Quorvex {

// A width or height left out of the settings takes the default.
template <class Geometry>
void RestoreGeometry(QMainWindow& window, QTreeWidget* list, const Geometry& geometry, QSize defaultSize)
{
    ResizeWithinScreen(window, geometry.width.value_or(defaultSize.width()),
                       geometry.height.value_or(defaultSize.height()));
    if (list)
        for (std::size_t i = 0; i < geometry.columns.size(); ++i)
            if (geometry.columns[i])
                list->setColumnWidth(static_cast<int>(i), *geometry.columns[i]);
    if (geometry.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// The size to keep and whether the window is maximized.
template <class State>
void TakeWindowSize(const QMainWindow& window, State& state)
{
    state.maximized = window.isMaximized();
    const QSize size = SavedSize(window);
    state.height = size.height();
    state.width = size.width();
}

template <class State>
void TakeGeometry(const QMainWindow& window, const QTreeWidget* list, State& state)
{
    TakeWindowSize(window, state);
    if (list)
        for (std::size_t i = 0; i < std::size(state.columns); ++i)
            state.columns[i] = list->columnWidth(static_cast<int>(i));
}

} // namespace Quorvex

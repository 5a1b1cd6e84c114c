/*
 * Builds a place's text from its order and pattern, adding the row and the channel only where they
 * are set. places_text wraps it with either the single place or the count and the first place.
 */
#include "differences/places.h"

#include "text.h"

namespace varnel {

std::string place_text(const Place& place) {
    std::string text = "order " + hex0x(place.order) + ", pattern " + hex0x(place.pattern);
    if (place.row) text += ", row " + hex0x(*place.row);
    if (place.channel) text += ", channel " + dec(*place.channel);
    return text;
}

std::string places_text(std::size_t count, const Place& first) {
    if (count == 1) return " (1 place: " + place_text(first) + ")";
    return " (" + dec(count) + " places, the first at " + place_text(first) + ")";
}

}  // namespace varnel

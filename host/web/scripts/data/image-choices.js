// The images window's last choices (size, unavailable products, pictures):
// a shop posting the same size every day finds it chosen.

import { keptChoices } from './window-choices.js';

export const IMAGE_CHOICES_KEY = 'tovrelin_image_choices_v1';

export const { read: readImageChoices, keep: keepImageChoices } = keptChoices(IMAGE_CHOICES_KEY);

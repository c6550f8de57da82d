// A pricing rule in the user's words, with its numbers in Persian digits and
// its step in the display unit.

import { PRICE_LABELS } from '../product/product.js';
import { RULE_ROUND_MODES, stepInUnit } from './price-rules.js';
import { persianDecimal } from './decimal-text.js';

const ROUND_WORDS = Object.fromEntries(RULE_ROUND_MODES);

export function ruleText(rule, unitFactor, unitLabel) {
  const made = rule.kind === 'cost'
    ? `قیمت خرید × نرخ ارز + ${persianDecimal(rule.margin)}٪ سود`
    : `${PRICE_LABELS[rule.source]} ${rule.percent.startsWith('-') ? '−' : '+'} ${persianDecimal(rule.percent.replace('-', ''))}٪`;
  const round = rule.round && rule.round.mode !== 'none'
    ? `، ${ROUND_WORDS[rule.round.mode]} با پله ${persianDecimal(stepInUnit(rule.round.step, unitFactor), true)} ${unitLabel}`
    : '';
  return made + round;
}

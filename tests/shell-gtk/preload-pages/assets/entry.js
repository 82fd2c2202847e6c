import { answer } from './library.js';

window.answer = answer;
